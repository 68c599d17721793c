/*
 * Opens an existing file through a single stream, input or output, and reports the outcome as a
 * result code. Which stream exists decides what works: read without an input stream and write
 * without an output stream give noStream. A failed write, or a failed seek in write mode, also
 * sets a flag that lasts until the next open, so a caller can check once after close.
 */
#include "CFile.h"

CFile::~CFile()
{
    CFile::close();
}

int CFile::open (const std::string& path, const std::string& mode)
{
    // Virtual, so a derived class finishes its previous file here. It must run before writeMode is
    // overwritten, because CRiffFile::close consults the mode.
    close();
    pathText = path;
    modeText = mode;
    writeMode = isWriteModeText (mode);
    writeFailedFlag = false;

    // A path that does not exist counts as a folder: the layer only amends files that are there.
    if (path.empty() || ! juce::File::isAbsolutePath (juce::String::fromUTF8 (path.c_str())))
        return noStream;

    file = juce::File (juce::String::fromUTF8 (path.c_str()));

    if (! file.existsAsFile())
        return noStream;

    if (writeMode)
    {
        // Positioned at the end; unbuffered, so that each write's result is the file's own.
        outputStream = std::make_unique<juce::FileOutputStream> (file, 0);
        openFlag = outputStream->openedOk();
        if (! openFlag)
            outputStream.reset();
    }
    else
    {
        inputStream = std::make_unique<juce::FileInputStream> (file);
        openFlag = inputStream->openedOk();
        if (! openFlag)
            inputStream.reset();
    }

    return openFlag ? ok : readFailed;
}

void CFile::close()
{
    inputStream.reset();

    if (outputStream != nullptr)
    {
        outputStream->flush();
        // Errors that surface at the last flush still count once the stream is gone.
        writeFailedFlag = writeFailedFlag || outputStream->getStatus().failed();
    }

    outputStream.reset();
    openFlag = false;
}

int CFile::read (void* buffer, std::size_t n)
{
    if (inputStream == nullptr)
        return noStream;

    if (n == 0)
        return ok;

    // The stream's read takes an int, so a larger count would not survive the cast.
    if (n > (std::size_t) std::numeric_limits<int>::max())
        return readFailed;

    return inputStream->read (buffer, (int) n) == (int) n ? ok : readFailed;
}

int CFile::write (const void* buffer, std::size_t n)
{
    if (outputStream == nullptr)
        return noStream;

    if (outputStream->write (buffer, n) && outputStream->getStatus().wasOk())
        return ok;
    writeFailedFlag = true;
    return writeFailed;
}

int CFile::seek (std::int64_t position)
{
    if (position < 0)
        return readFailed;

    // The end itself is a valid position: in a file of 44 bytes seek (44) is accepted and seek
    // (45) is not.
    if (inputStream != nullptr)
        return position <= inputStream->getTotalLength() && inputStream->setPosition (position) ? ok : readFailed;

    if (outputStream != nullptr)
    {
        if (outputStream->setPosition (position))
            return ok;
        writeFailedFlag = true;
        return readFailed;
    }

    return readFailed;
}

std::int64_t CFile::tell() const
{
    if (inputStream != nullptr)
        return inputStream->getPosition();

    if (outputStream != nullptr)
        return outputStream->getPosition();

    return 0;
}

std::int64_t CFile::length() const
{
    if (inputStream != nullptr)
        return inputStream->getTotalLength();

    if (outputStream != nullptr)
    {
        // The size comes from the file on disk, so pending bytes must reach it first.
        outputStream->flush();
        return file.getSize();
    }

    return 0;
}

int CFile::reopen()
{
    if (! writeMode)
        return wrongMode;

    if (outputStream == nullptr)
        return noStream;

    outputStream->flush();
    juce::FileInputStream temporary (file);

    if (! temporary.openedOk())
        return noStream;

    return readHeaderFrom (temporary);
}

int CFile::readHeaderFrom (juce::InputStream&)
{
    return ok;
}
