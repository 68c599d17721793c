/*
 * Collects cue markers and broadcast metadata from source WAV files, moves their time values by an
 * export's trim start, and appends cue, label and iXML chunks to WAV files that already exist. On
 * the reading side a source first passes isWaveSafeForFrameworkReader, then a JUCE reader supplies
 * its metadata values, and CWaveFile fetches the iXML text if those values lack it. iXML is parsed
 * through parseIXML, which checks the text before the parser sees it. On the writing side both
 * writers check the file with CWaveFile, let go of it, and then hand appendChunks a body that
 * writes the chunks. No state is kept between calls except what the caller passes in, such as the
 * marker list and the running sample offset.
 */
#include "ExportMetadata.h"

#include "XmlNesting.h"

#include "CWaveFile.h"

#include <sync/StrictUtf8.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
bool hasWavExtension (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".wav");
}

// Uses the same depth limit of 64 as the chunk check in isWaveSafeForFrameworkReader, so text
// accepted there is not refused here for its nesting.
bool isNestingShallow (const juce::String& text)
{
    return isXmlSafeToParse (text, 64);
}

// Returns null for empty text, text that fails the check, text that does not parse and a root
// element other than BWFXML, so callers need a single test. The check has to come before parseXML,
// because the parser recurses on nesting.
std::unique_ptr<juce::XmlElement> parseIXML (const juce::String& ixml)
{
    if (ixml.isEmpty() || ! isNestingShallow (ixml))
        return nullptr;

    auto xml = juce::parseXML (ixml);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("BWFXML"))
        return nullptr;

    return xml;
}

// Returns the first matching child. A null parent gives null, which lets callers look up a section
// and then its entries without testing in between.
juce::XmlElement* childIgnoringCase (juce::XmlElement* parent, const char* name)
{
    if (parent == nullptr)
        return nullptr;

    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// An absent element and one holding only white space both give an empty string, so
// readIXMLTimestamps treats them alike as missing.
juce::String childText (juce::XmlElement* parent, const char* name)
{
    if (auto* child = childIgnoringCase (parent, name))
        return child->getAllSubText().trim();

    return {};
}

// Each half is read as 64 bits and then cut to 32, so values from 2^31 upwards keep their bits.
// High "1" and low "5" give 4294967296 + 5 = 4294967301.
std::uint64_t joinHalves (const juce::String& high, const juce::String& low)
{
    return ((std::uint64_t) (std::uint32_t) high.getLargeIntValue() << 32) | (std::uint32_t) low.getLargeIntValue();
}

void setChildText (juce::XmlElement& child, std::uint32_t value)
{
    const juce::String text (value);

    // Only a leading text node is overwritten, and other children stay. An element that is empty
    // or starts with a child element gets a new text node in front.
    if (auto* first = child.getFirstChildElement(); first != nullptr && first->isTextElement())
        first->setText (text);
    else
        child.prependChildElement (juce::XmlElement::createTextElement (text));
}

/** (m + value) mod day, for a value of either sign; the value itself when a day has no samples. */
std::int64_t addModulo (std::uint64_t m, std::int64_t value, std::int64_t day)
{
    if (day <= 0)
        return value;

    // Both operands are reduced before they are added, so the sum stays within two days and cannot
    // overflow. The remainder of a negative value is negative in C++: with day 100, m 30 and value
    // -50 the sum is -20, which the next line turns into 80.
    const auto sum = ((std::int64_t) (m % (std::uint64_t) day) + value % day) % day;
    return sum < 0 ? sum + day : sum;
}

// The unsigned overload serves the iXML counts, which may use all 64 bits; passing them through
// the signed one would turn the upper half of the range negative.
std::uint64_t addModulo (std::uint64_t m, std::uint64_t value, std::int64_t day)
{
    if (day <= 0)
        return value;

    const auto d = (std::uint64_t) day;
    return (m % d + value % d) % d;
}

juce::String readIXMLChunkOf (const juce::String& path)
{
    CWaveFile wave (path);
    if (! wave.isOpen() || ! wave.isHeaderValid() || ! wave.findChunk (CRiffFile::fourcc ("iXML")))
        return {};

    const auto size = wave.innermost()->size;
    // The size is the file's own claim, so it is limited before memory is allocated for it.
    if (size == 0 || size > maxIXMLSize)
        return {};

    juce::MemoryBlock block ((size_t) size);
    if (wave.readChunkData ((std::size_t) size, block.getData()) != CFile::ok)
        return {};

    // Text that is not strict UTF-8 is no iXML of ours to carry.
    return StrictUtf8::toString (static_cast<const char*> (block.getData()), (size_t) size).value_or (juce::String());
}

// Runs body on the reopened file and closes it afterwards, whether body succeeded or not. Body
// writes whole chunks and returns false at its first failed write.
template <typename Body>
bool appendChunks (const juce::String& path, Body&& body)
{
    CRiffFile riff;
    if (riff.open (path.toStdString(), "wb") != CFile::ok || riff.reopen() != CFile::ok)
        return false;

    // The writer's last chunk may lack its pad byte; a chunk must start at an even offset.
    if ((riff.tell() & 1) != 0)
    {
        const char pad = 0;
        if (riff.write (&pad, 1) != CFile::ok)
            return false;
    }

    const bool written = body (riff);
    riff.close();
    // The failure flag is read after close, so that a write failure recorded during closing also
    // counts.
    return written && ! riff.hasWriteFailed();
}

void putLE32 (juce::MemoryOutputStream& out, std::uint32_t v)
{
    out.writeInt ((int) v);   // little-endian
}
} // namespace

bool isXmlSafeToParse (const juce::String& text, int limit)
{
    const char* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);

    // The length is in bytes, not characters. Validity is settled before the nesting scan, so the
    // scan is given only well-formed UTF-8.
    if (length > (size_t) std::numeric_limits<int>::max() || ! StrictUtf8::isValid (bytes, length))
        return false;

    // Markup in comments, sections and attribute values, or a "/>" in text, must neither count as an
    // element nor hide one.
    return isXmlNestingWithin (bytes, length, limit);
}

bool isWaveSafeForFrameworkReader (const juce::File& file)
{
    juce::FileInputStream in (file);
    // A file that cannot be opened passes, as does one without a RIFF or RF64 header: true means
    // only that no objection was found. The callers still test whether a reader could be created.
    if (! in.openedOk())
        return true;

    const auto fileLength = in.getTotalLength();
    const auto riff = (juce::uint32) in.readInt();
    in.readInt();
    const bool rf64 = riff == CRiffFile::fourcc ("RF64");

    if ((riff != CRiffFile::fourcc ("RIFF") && ! rf64) || (juce::uint32) in.readInt() != CRiffFile::fourcc ("WAVE"))
        return true;

    // The framework's own walk: sizes taken as they stand, up to the end of the file.
    juce::int64 position = 12;
    juce::uint64 dataLength = 0;

    // Eight bytes must remain for a chunk's type and length. The counter bounds the work on a file
    // made of very many tiny chunks.
    for (int guard = 0; guard < 100000 && position + 8 <= fileLength; ++guard)
    {
        in.setPosition (position);
        const auto type = (juce::uint32) in.readInt();
        const auto length = (juce::uint32) in.readInt();
        // Chunks are padded to an even length: one at 12 with length 5 ends at 12 + 8 + 5 + 1 =
        // 26. The sum is done in 64 bits, as a length near 2^32 would wrap in 32.
        juce::int64 end = position + 8 + (juce::int64) length + (length & 1);

        // The reader allocates what a chunk claims and walks records up to the claimed end; only the
        // audio data may run past the end of the file (a take cut short).
        if (type != CRiffFile::fourcc ("data") && position + 8 + (juce::int64) length > fileLength)
            return false;

        // In an RF64 file the ds64 chunk carries the 64-bit sizes. The first value, the size of
        // the whole file, is skipped and the second is the length of the audio data, remembered
        // for the data chunk that follows.
        if (rf64 && type == CRiffFile::fourcc ("ds64") && length >= 28)
        {
            in.readInt64();
            dataLength = (juce::uint64) in.readInt64();
        }
        else if (rf64 && type == CRiffFile::fourcc ("data") && dataLength > 0)
        {
            // The chunk's own 32-bit length cannot describe audio beyond 4 GB, so the ds64 value
            // replaces it. Capping it at the file length keeps a huge claim from becoming negative
            // in the signed cast; the walk then simply ends past the file.
            end = position + 8 + (juce::int64) std::min<juce::uint64> (dataLength + (dataLength & 1), (juce::uint64) fileLength);
        }
        else if (type == CRiffFile::fourcc ("iXML") || type == CRiffFile::fourcc ("axml"))
        {
            const auto available = std::min<juce::int64> ((juce::int64) length, fileLength - position - 8);
            if (available > (juce::int64) maxIXMLSize)
                return false;

            juce::MemoryBlock block ((size_t) std::max<juce::int64> (0, available));
            // The two header reads left the stream at the start of the chunk's body, so no seek is
            // needed. A short read refuses the file.
            if (in.read (block.getData(), (int) block.getSize()) != (int) block.getSize())
                return false;

            // An empty chunk holds no text to check (and its block has no memory to read).
            if (block.getSize() > 0)
            {
                const auto text = StrictUtf8::toString (static_cast<const char*> (block.getData()), block.getSize());
                if (! text.has_value() || ! isXmlSafeToParse (*text, 64))
                    return false;
            }
        }

        if (end <= position)
            break;

        position = end;
    }

    return true;
}

// Built on first use and kept for the life of the program. readSourceMetadata uses this one list
// both to validate and to copy, so a key added here is checked for UTF-8 before it can reach an
// export.
const juce::StringArray& sourceMetadataKeys()
{
    static const juce::StringArray keys { "IXML",
                                          juce::WavAudioFormat::bwavDescription,
                                          juce::WavAudioFormat::bwavOriginator,
                                          juce::WavAudioFormat::bwavOriginatorRef,
                                          juce::WavAudioFormat::bwavOriginationDate,
                                          juce::WavAudioFormat::bwavOriginationTime,
                                          juce::WavAudioFormat::bwavTimeReference,
                                          juce::WavAudioFormat::bwavCodingHistory };
    return keys;
}

bool readSourceMetadata (const juce::String& path, juce::StringPairArray& out, juce::AudioFormatManager& formats)
{
    // Cleared before any test, so that a false return leaves no values of an earlier source
    // behind.
    out.clear();

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    if (! file.existsAsFile() || ! hasWavExtension (file))
        return false;

    if (! isWaveSafeForFrameworkReader (file))
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate == 0)
        return false;

    // The values are copied so that the reader, and with it the open file, can be released before
    // readIXMLChunkOf opens the same path.
    auto values = reader->metadataValues;
    reader.reset();

    // The framework's reader keeps the bytes of the broadcast texts as they stand; they are converted
    // and written again on their way into an export, where any that is not strict UTF-8 would overrun.
    for (const auto& key : sourceMetadataKeys())
        if (const auto* raw = values.getValue (key, {}).toRawUTF8(); ! StrictUtf8::isValid (raw, std::strlen (raw)))
            return false;

    // The framework's WAV reader keeps no iXML text; the chunk is read here.
    if (values.getValue ("IXML", {}).isEmpty())
        if (const auto ixml = readIXMLChunkOf (path); ixml.isNotEmpty())
            values.set ("IXML", ixml);

    for (const auto& key : sourceMetadataKeys())
        if (const auto value = values.getValue (key, {}); value.isNotEmpty())
            out.set (key, value);

    return out.size() > 0;
}

void readMarkersFromReader (juce::AudioFormatReader& reader, MarkerList& list, std::int64_t& offset, bool useLabels)
{
    const double rate = reader.sampleRate;
    // Without a rate no scale can be formed. The list and the offset both stay as they were.
    if (rate == 0)
        return;

    const auto& values = reader.metadataValues;
    // A file can claim any count; only cue points whose entries are present can exist.
    const int n = juce::jlimit (0, values.size(), values.getValue ("NumCuePoints", "0").getIntValue());
    const int drops = values.getValue ("ConstantDropCues", "0").getIntValue();

    if (list.resolution == 0)
        list.resolution = rate;

    // Converts this reader's samples to the list's. With a resolution of 48000 and a rate of 24000
    // the scale is 2, so a cue at 50 after an offset of 100 lands at 300.
    const double scale = list.resolution / rate;
    const auto first = list.markers.size();
    list.markers.resize (first + (std::size_t) n);
    list.wholeTake = (drops != 0);

    auto cueOffset = [&values] (int k) {
        // The cast to 32 bits accepts an offset written as signed or unsigned text: "-2147483648"
        // and "2147483648" both give 2147483648.
        return (std::uint32_t) values.getValue ("Cue" + juce::String (k) + "Offset", "0").getLargeIntValue();
    };

    if (drops != 0)
    {
        // With constant-drop cues only the second cue point carries a position here. The other new
        // markers keep the values that resize gave them.
        if (n > 1)
        {
            auto& second = list.markers[first + 1];
            second.time = scale * (double) (offset + (std::int64_t) cueOffset (1));
            second.set = 1;
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            auto& marker = list.markers[first + (std::size_t) k];
            bool dropout = false;

            // A dropout is recognised by its label text in one kind of file and by the top bit of
            // its cue identifier in the other. A missing label reads as "User" and so is no
            // dropout.
            if (useLabels)
            {
                // A label that is not strict UTF-8 is read as no word at all.
                const auto label = values.getValue ("CueLabel" + juce::String (k) + "Text", "User");
                const auto* raw = label.toRawUTF8();
                dropout = StrictUtf8::isValid (raw, std::strlen (raw)) && label.equalsIgnoreCase ("Dropout");
            }
            else
            {
                // The identifier is stored unsigned: 2^31 and above are negative as a 32-bit int.
                const auto id = values.getValue ("Cue" + juce::String (k) + "Identifier", "0").getLargeIntValue();
                dropout = id < 0 || id > 0x7fffffffLL;
            }

            marker.set = dropout ? 1 : 0;
            marker.time = scale * (double) (offset + (std::int64_t) cueOffset (k));
        }
    }

    // The next source's cues are placed after the end of this one, as if the files were a single
    // recording.
    offset += reader.lengthInSamples;
}

void readExportMarkers (const juce::StringArray& sources, MarkerList& list, juce::AudioFormatManager& formats)
{
    list.markers.clear();
    list.ranges.clear();
    std::int64_t offset = 0;

    // Each early return below keeps the markers gathered so far but skips mergeMarkerRanges, so
    // the ranges stay empty. The list's resolution is not reset here: a value set by the caller is
    // used, and 0 takes the first source's rate.
    for (const auto& path : sources)
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return;

        const juce::File file (path);
        if (! file.existsAsFile())
            return;

        const auto extension = file.getFileExtension();
        const bool labels = extension.equalsIgnoreCase (".UGG") || extension == ".EGG";

        if (! extension.equalsIgnoreCase (".WAV") && ! labels)
            return;

        // Must come before createReaderFor, which already walks the chunks.
        if (! isWaveSafeForFrameworkReader (file))
            return;

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        // No format claims the console's extensions by name: they are WAV data, found by content.
        if (reader == nullptr && labels)
            if (auto stream = file.createInputStream())
                reader.reset (formats.createReaderFor (std::unique_ptr<juce::InputStream> (std::move (stream))));

        if (reader == nullptr)
            return;

        readMarkersFromReader (*reader, list, offset, labels);
    }

    mergeMarkerRanges (list);
}

bool readIXMLTimestamps (const juce::String& ixml, std::uint64_t& timestamp, std::uint64_t& timeReference)
{
    auto xml = parseIXML (ixml);
    if (xml == nullptr)
        return false;

    auto* speed = childIgnoringCase (xml.get(), "SPEED");
    auto* bext = childIgnoringCase (xml.get(), "BEXT");
    const auto hi = childText (speed, "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI");
    const auto lo = childText (speed, "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO");
    const auto high = childText (bext, "BWF_TIME_REFERENCE_HIGH");
    const auto low = childText (bext, "BWF_TIME_REFERENCE_LOW");

    // Tested before either output is assigned, so on failure the caller's two values are
    // untouched.
    if (hi.isEmpty() || lo.isEmpty() || high.isEmpty() || low.isEmpty())
        return false;

    timestamp = joinHalves (hi, lo);
    timeReference = joinHalves (high, low);
    return true;
}

void writeIXMLTimestamps (juce::String& ixml, std::uint64_t timestamp, std::uint64_t timeReference)
{
    auto xml = parseIXML (ixml);
    if (xml == nullptr)
        return;

    // The counterpart of joinHalves: 4294967301 is written as high 1 and low 5. A pair with one
    // half absent is left alone, since changing a single half would produce a mixed number.
    auto replacePair = [] (juce::XmlElement* parent, const char* highName, const char* lowName, std::uint64_t value) {
        auto* high = childIgnoringCase (parent, highName);
        auto* low = childIgnoringCase (parent, lowName);

        if (high != nullptr && low != nullptr)
        {
            setChildText (*high, (std::uint32_t) (value >> 32));
            setChildText (*low, (std::uint32_t) value);
        }
    };

    replacePair (childIgnoringCase (xml.get(), "SPEED"), "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI", "TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO", timestamp);
    replacePair (childIgnoringCase (xml.get(), "BEXT"), "BWF_TIME_REFERENCE_HIGH", "BWF_TIME_REFERENCE_LOW", timeReference);

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    // The whole document is serialised again even if neither pair was found, so its layout can
    // change although its counts do not.
    ixml = xml->toString (format);
}

void shiftExportMetadata (juce::StringPairArray& out, const juce::String& firstSource, std::optional<std::uint64_t> startMs,
                          std::optional<std::uint64_t> endMs, double exportRate, juce::AudioFormatManager& formats)
{
    // m is the trim start in samples at the export rate: 1500 ms at 48000 gives 72000. It stays 0
    // when the start is absent or zero, or equals the end. An absent end differs from any present
    // start, so the shift still applies.
    std::uint64_t m = 0;
    if (startMs.has_value() && *startMs != 0 && startMs != endMs)
        m = (std::uint64_t) ((double) *startMs / 1000.0 * exportRate);

    // Samples in 24 hours, 4147200000 at 48000, which is too large for 32 bits. Shifted times wrap
    // at this count: 4147199000 + 72000 becomes 71000, shortly after midnight.
    const auto day = (std::int64_t) (exportRate * 86400.0);

    juce::StringPairArray copied;
    if (! readSourceMetadata (firstSource, copied, formats))
        return;

    auto reference = copied.getValue (juce::WavAudioFormat::bwavTimeReference, "0").getLargeIntValue();
    if (m > 0)
        reference = addModulo (m, (std::int64_t) reference, day);

    // Set even when nothing is shifted, so out receives a time reference of 0 when the source had
    // none.
    copied.set (juce::WavAudioFormat::bwavTimeReference, juce::String (reference));
    out.addArray (copied);

    std::uint64_t timestamp = 0, timeReference = 0;
    auto ixml = out.getValue ("IXML", {});

    // Without a shift the iXML is passed on exactly as read. Calling writeIXMLTimestamps
    // regardless would reformat it for no change in its counts.
    if (ixml.isNotEmpty() && m > 0 && readIXMLTimestamps (ixml, timestamp, timeReference))
    {
        timestamp = addModulo (m, timestamp, day);
        timeReference = addModulo (m, timeReference, day);
        writeIXMLTimestamps (ixml, timestamp, timeReference);
        out.set ("IXML", ixml);
    }
}

void makeMarkerLabel (std::size_t index, char (&label)[8])
{
    char text[32] {};
    const auto number = (unsigned long long) index + 1;
    std::snprintf (text, sizeof (text), number < 100 ? "%.2llu    " : "%.3llu    ", number);

    // Zeroing all 8 bytes and copying at most 7 keeps a terminating zero in place. Number 1000
    // formats to 8 characters with its four spaces, so the last space is cut off.
    std::memset (label, 0, sizeof (label));
    std::memcpy (label, text, std::min<std::size_t> (7, std::strlen (text)));
}

bool writeMarkersToWave (const juce::String& path, const MarkerList& list)
{
    if (path.isEmpty() || list.markers.empty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    if (! file.existsAsFile() || file.getFileExtension() != ".wav")
        return false;

    // The inner scope ends the CWaveFile's life, so it no longer holds the file when appendChunks
    // opens it for writing.
    double fileRate = 0;
    {
        const CWaveFile wave (path);
        if (! wave.hasSize())
            return false;
        fileRate = wave.getSampleRate();
    }

    if (fileRate == 0)
        return false;

    // A list without a resolution is taken to be in the file's own samples. Otherwise, a marker at
    // 1000 in a 48000 list becomes sample 2000 in a 96000 file.
    const double listRate = list.resolution > 0 ? list.resolution : fileRate;
    const double scale = fileRate / listRate;

    juce::MemoryOutputStream cue;
    putLE32 (cue, (std::uint32_t) list.markers.size());

    for (std::size_t i = 0; i < list.markers.size(); ++i)
    {
        // Any fraction of a sample is dropped, and the result is cut to the 32 bits a cue field
        // has.
        const auto sample = (std::uint32_t) (std::uint64_t) (std::int64_t) (list.markers[i].time * scale);
        // Six 32-bit fields make one cue point: identifier, position, the chunk it refers to, two
        // offsets that are 0 here, and the sample offset. The identifier is the marker's index,
        // which the labels below refer to.
        putLE32 (cue, (std::uint32_t) i);
        putLE32 (cue, sample);
        putLE32 (cue, CRiffFile::fourcc ("data"));
        putLE32 (cue, 0);
        putLE32 (cue, 0);
        putLE32 (cue, sample);
    }

    return appendChunks (path, [&] (CRiffFile& riff) {
        if (riff.writeChunkHeader (CRiffFile::fourcc ("cue ")) != CFile::ok || riff.write (cue.getData(), cue.getDataSize()) != CFile::ok)
            return false;
        // Each chunk header needs its own ascend before the next chunk at the same level. The
        // "labl" chunks are therefore closed one by one inside the loop, and the enclosing "LIST"
        // after it.
        riff.ascend();

        const auto adtl = CRiffFile::fourcc ("adtl");
        if (riff.writeChunkHeader (CRiffFile::fourcc ("LIST")) != CFile::ok || riff.write (&adtl, 4) != CFile::ok)
            return false;

        for (std::size_t i = 0; i < list.markers.size(); ++i)
        {
            // Four bytes of identifier, lowest first, and eight of label text. The identifier must
            // equal the one in the cue chunk, or the label would belong to no cue point. At 12
            // bytes the body is even and needs no padding.
            unsigned char body[12] {};
            const auto id = (std::uint32_t) i;
            for (int b = 0; b < 4; ++b)
                body[b] = (unsigned char) (id >> (8 * b));

            char label[8];
            makeMarkerLabel (i, label);
            std::memcpy (body + 4, label, sizeof (label));

            if (riff.writeChunkHeader (CRiffFile::fourcc ("labl")) != CFile::ok || riff.write (body, sizeof (body)) != CFile::ok)
                return false;
            riff.ascend();
        }

        riff.ascend();
        return true;
    });
}

bool writeIXMLChunk (const juce::String& path, const juce::String& ixml)
{
    if (ixml.isEmpty() || path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return false;

    // The temporary CWaveFile is destroyed at the end of this condition, before appendChunks opens
    // the same path.
    if (! CWaveFile (path).hasSize())
        return false;

    return appendChunks (path, [&] (CRiffFile& riff) {
        const char* text = ixml.toRawUTF8();
        // The text is written without its terminating zero. ascend runs only after both writes
        // succeeded, and the comma expression keeps its own result out of the return value.
        return riff.writeChunkHeader (CRiffFile::fourcc ("iXML")) == CFile::ok
            && riff.write (text, std::strlen (text)) == CFile::ok
            && (riff.ascend(), true);
    });
}
