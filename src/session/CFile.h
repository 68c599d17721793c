#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/** One file opened for reading or for writing, the bottom of the RIFF layer that amends finished WAV
    files in place. Every operation returns one of the result codes below; nothing throws. Write mode
    ("w", "w+", "wb") opens an existing file positioned at its end; every other mode reads. */
class CFile
{
public:
    enum Result
    {
        ok = 0,
        pastChunkEnd = 2,    // a read would run past the end of the current chunk
        noChunk = 3,         // no chunk is open
        noStream = 4,        // no stream for this direction, or the path is empty or not a plain file
        readFailed = 7,      // short read, failed seek, or the stream did not open
        wrongMode = 10,      // not available in the file's mode
        notRiff = 19,        // the file does not start with "RIFF", "RF64" or "BW64"
        writeFailed = 20
    };

    CFile() = default;
    virtual ~CFile();

    virtual int open (const std::string& path, const std::string& mode);
    virtual void close();

    int read (void* buffer, std::size_t n);
    int write (const void* buffer, std::size_t n);
    int seek (std::int64_t position);
    std::int64_t tell() const;
    /** The file's length on disk (the output stream's length in write mode). */
    std::int64_t length() const;

    /** Write mode: reads the file's header through a temporary input stream, so a writer learns what
        it is about to amend; the output stream keeps its position. 10 in read mode. */
    int reopen();

    bool isWriteMode() const noexcept { return writeMode; }
    /** Write mode: some write or seek since open failed, those whose results were not looked at
        included (the sizes fixed by a close). */
    bool hasWriteFailed() const noexcept { return writeFailedFlag; }
    bool isOpen() const noexcept { return openFlag; }

    static bool isWriteModeText (const std::string& mode) noexcept { return mode == "w" || mode == "w+" || mode == "wb"; }

protected:
    /** What reopen reads from the file's start; the plain file reads nothing. */
    virtual int readHeaderFrom (juce::InputStream& stream);

    juce::InputStream* input() const noexcept { return inputStream.get(); }

private:
    juce::File file;
    std::unique_ptr<juce::FileInputStream> inputStream;
    std::unique_ptr<juce::FileOutputStream> outputStream;
    std::string pathText, modeText;
    bool writeMode = false;
    bool openFlag = false;
    bool writeFailedFlag = false;

    JUCE_DECLARE_NON_COPYABLE (CFile)
};
