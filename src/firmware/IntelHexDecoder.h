#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

/** Reads a firmware image written as Intel HEX records (types 00 to 05) into a sparse image of
    address to byte, and keeps every problem it meets as a numbered error or warning text ("3 Error:
    Checksum error @ line 7; ..."). A bad record is reported and skipped; only a first line without the
    ':' record mark ends the decoding. Lines end at a line feed alone: a carriage return is an ordinary
    character (and is reported as the odd character left over on every line of such a file). Nothing
    past the end of a line is ever read.

    The text comes from outside: the decoder reads at most maxTextBytes of a stream and holds at most
    maxPages 256-byte pages of data; past either it stops taking more and says so (exceededCapacity),
    so that no image is built from what it holds then. The wireless updater decodes the main-processor
    and radio-chip images with it (see buildImageBlocks). One thread at a time. */
class IntelHexDecoder
{
public:
    /** The message texts by their numbers; the number is also the order of the table they come from. */
    enum class Message
    {
        lineWithoutRecordMark = 1,      // warning
        decodeAborted,
        oddNumberOfCharacters,
        checksumError,
        additionalEndOfFile,
        extendedSegmentAddressLength,
        startSegmentRepeated,
        startSegmentAfterLinear,
        startSegmentLength,
        extendedLinearAddressLength,
        startLinearRepeated,
        startLinearAfterSegment,
        startLinearLength,
        unknownRecord,
        duplicateData,                  // warning
        conflictingData,
        notHexDigit,
        notAnEightBitValue
    };

    /** A maximal run of consecutive addresses held, [start, end); end is 2^32 for a run that reaches
        the top of the address space. */
    struct AddressRun
    {
        std::uint32_t start = 0;
        std::uint64_t end = 0;

        bool operator== (const AddressRun&) const = default;
    };

    /** The most text that decode (stream) reads: far above the HEX text of any unit's flash. */
    static constexpr std::size_t maxTextBytes = 16 * 1024 * 1024;
    /** The most 256-byte pages the image holds (16 MiB of data). */
    static constexpr std::size_t maxPages = 65536;
    /** The most texts each list keeps; the counts go on counting past it. */
    static constexpr std::size_t maxStoredMessages = 10000;

    /** Reads at most maxTextBytes of the stream and decodes it as text. */
    void decode (juce::InputStream& stream);
    /** Decodes the records of text until its first empty line or its end; lines are numbered from 1. */
    void decode (std::string_view text);

    /** The runs of consecutive addresses held, ascending; none for an empty image. */
    std::vector<AddressRun> addressRuns() const;

    /** The byte at address, if the image holds one. */
    std::optional<std::uint8_t> find (std::uint32_t address) const;
    /** Calls visit (address, byte) for every byte held, in ascending address order. */
    void forEachByte (const std::function<void (std::uint32_t, std::uint8_t)>& visit) const;
    /** Writes the bytes of [start, end) into dest: the image's byte where it holds one, fill elsewhere. */
    void copyRange (std::uint32_t start, std::uint64_t end, std::uint8_t* dest, std::uint8_t fill) const;
    /** Number of addresses that hold a byte. */
    std::size_t byteCount() const noexcept { return bytesHeld; }
    /** The lowest and highest address held; nothing for an empty image. */
    std::optional<std::uint32_t> lowestAddress() const;
    std::optional<std::uint32_t> highestAddress() const;

    /** The text was longer than maxTextBytes, or the data would have needed more than maxPages. */
    bool exceededCapacity() const noexcept { return overCapacity; }

    std::uint32_t getBaseAddress() const noexcept { return baseAddress; }
    /** The last extended address record was an extended segment address (02). */
    bool isBaseSegment() const noexcept { return baseIsSegment; }
    /** The address that messages name: the base right after an extended address record, else the one
        after the last data byte handled. */
    std::uint32_t getCurrentAddress() const noexcept { return currentAddress; }
    std::uint16_t getStartSegmentCS() const noexcept { return startSegmentCS; }
    std::uint16_t getStartSegmentIP() const noexcept { return startSegmentIP; }
    bool hasStartSegment() const noexcept { return startSegmentFound; }
    std::uint32_t getStartLinearEIP() const noexcept { return startLinearEIP; }
    bool hasStartLinear() const noexcept { return startLinearFound; }
    bool hasEndOfFile() const noexcept { return endOfFileFound; }

    /** The texts in the order met (at most maxStoredMessages each). */
    const juce::StringArray& getErrors() const noexcept { return errors; }
    const juce::StringArray& getWarnings() const noexcept { return warnings; }
    int getErrorCount() const noexcept { return errorCount; }
    int getWarningCount() const noexcept { return warningCount; }
    /** How often the message of that number was given. */
    int countOf (Message message) const noexcept { return messageCounts[static_cast<std::size_t> (message)]; }

    /** Appends "<errorCount + 1> Error: " + text to the errors. */
    void addError (const juce::String& text);
    /** Appends "<warningCount + 1> Warning: " + text to the warnings. */
    void addWarning (const juce::String& text);

private:
    struct Page
    {
        std::array<std::uint8_t, 256> bytes {};
        std::array<std::uint64_t, 4> held {};
    };

    bool decodeLine (std::string_view line, int lineNumber);
    void interpretRecord (std::string_view digits, int lineNumber);
    void insertData (int count, std::uint32_t offset, std::string_view digits);
    bool requireBytes (std::size_t lastIndex, std::string_view digits);
    std::uint8_t hexPairToByte (std::string_view pair);
    Page* pageFor (std::uint32_t address);
    const Page* pageAt (std::uint32_t pageIndex) const;
    void report (Message message, const juce::String& text);

    std::map<std::uint32_t, Page> pages; // by address / 256
    std::uint32_t lastPageIndex = 0;
    Page* lastPage = nullptr;
    std::size_t bytesHeld = 0;
    bool overCapacity = false;

    std::uint32_t baseAddress = 0;
    bool baseIsSegment = false;
    std::uint32_t currentAddress = 0;
    std::uint16_t startSegmentCS = 0, startSegmentIP = 0;
    bool startSegmentFound = false;
    std::uint32_t startLinearEIP = 0;
    bool startLinearFound = false;
    bool endOfFileFound = false;

    juce::StringArray errors, warnings;
    int errorCount = 0, warningCount = 0;
    std::array<int, 19> messageCounts {};

    std::vector<std::uint8_t> recordBytes; // the current line's pairs, reused from line to line
};
