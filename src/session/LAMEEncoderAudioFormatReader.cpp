#include "LAMEEncoderAudioFormatReader.h"

#include <numeric>

namespace talmir
{
namespace
{
constexpr int largestFrameBytes = 2881;     // MPEG-1 Layer III, 320 kbit/s at 32000 Hz with padding, and slack
constexpr int decodedFrameCapacity = 1152;  // hip_decode1 delivers at most one frame per call
constexpr int headerPieceBytes = 100;
constexpr juce::int64 headerSearchLimit = 1 << 20;

void quiet (const char*, va_list) {}

int readUpTo (juce::InputStream& stream, unsigned char* dest, int count)
{
    int got = 0;

    while (got < count)
    {
        const int n = stream.read (dest + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }

    return got;
}
} // namespace

LAMEEncoderAudioFormat::Reader::Reader (juce::InputStream* sourceStream, bool seekTableSwitch)
    : juce::AudioFormatReader (sourceStream, "MP3 file"),
      seekTableWanted (seekTableSwitch),
      frameBytes ((size_t) largestFrameBytes),
      frameLeft ((size_t) decodedFrameCapacity),
      frameRight ((size_t) decodedFrameCapacity)
{
    sampleRate = 0;
    bitsPerSample = 32;
    usesFloatingPointData = false;
    lengthInSamples = 0;
    numChannels = 0;

    if (! open())
    {
        sampleRate = 0;
        return;
    }

    if (seekTableWanted || lengthInSamples < 0)
        obtainSeekTable();

    if (lengthInSamples < 0)
        lengthInSamples = (juce::int64) seekTable.size() * samplesPerFrame;

    freshDecoder();
    leftRing.assign ((size_t) ringSize, 0);
    rightRing.assign ((size_t) ringSize, 0);
}

LAMEEncoderAudioFormat::Reader::~Reader()
{
    if (decoder != nullptr)
        hip_decode_exit (decoder);
}

void LAMEEncoderAudioFormat::Reader::freshDecoder()
{
    if (decoder != nullptr)
        hip_decode_exit (decoder);

    decoder = hip_decode_init();

    if (decoder != nullptr)
    {
        hip_set_errorf (decoder, quiet);
        hip_set_debugf (decoder, quiet);
        hip_set_msgf (decoder, quiet);
    }
}

bool LAMEEncoderAudioFormat::Reader::open()
{
    freshDecoder();
    if (decoder == nullptr || input == nullptr)
        return false;

    const juce::int64 total = input->getTotalLength();
    unsigned char bytes[10] = {};

    // Leading ID3v2 tags (there may be several), skipped by their synchsafe sizes.
    input->setPosition (0);
    int got = readUpTo (*input, bytes, 4);

    while (got == 4 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3')
    {
        if (readUpTo (*input, bytes + 4, 6) != 6)
            break;

        const juce::int64 size = ((juce::int64) (bytes[6] & 0x7f) << 21) | ((bytes[7] & 0x7f) << 14)
                               | ((bytes[8] & 0x7f) << 7) | (bytes[9] & 0x7f);
        const juce::int64 next = input->getPosition() + size;

        if (total >= 0 && next > total)
            break;   // a tag claiming more than the file holds: the frame search below decides

        input->setPosition (next);
        got = readUpTo (*input, bytes, 4);
    }

    if (got == 4 && bytes[0] == 0x41 && bytes[1] == 0x69 && bytes[2] == 0x44 && bytes[3] == 0x01)
    {
        unsigned char lengthBytes[2] = {};
        if (readUpTo (*input, lengthBytes, 2) == 2)
        {
            const int blockLength = (lengthBytes[0] << 8) | lengthBytes[1];
            input->skipNextBytes (std::max (0, blockLength - 6));
        }
    }

    input->setPosition (0);
    if (! findFirstFrame (*input))
        return false;

    const juce::int64 firstFrame = input->getPosition();
    unsigned char header[4] = {};
    if (readUpTo (*input, header, 4) != 4 || ! isMpegFrameHeader (header))
        return false;

    const juce::uint32 headerValue = mpegHeaderValue (header);
    samplesPerFrame = mpegSamplesPerFrame (headerValue);
    ringSize = samplesPerFrame == 1152 ? 294912 : 147456;

    mp3data_struct info {};
    int fed = 0;
    hip_decode1_headers (decoder, header, 4, frameLeft.data(), frameRight.data(), &info);

    while (info.header_parsed == 0)
    {
        unsigned char piece[headerPieceBytes];
        const int n = readUpTo (*input, piece, headerPieceBytes);
        if (n <= 0 || (fed += n) > headerSearchLimit)
            return false;

        hip_decode1_headers (decoder, piece, (size_t) n, frameLeft.data(), frameRight.data(), &info);
    }

    if (info.samplerate <= 0 || info.stereo < 1 || info.stereo > 2)
        return false;

    sampleRate = info.samplerate;
    numChannels = (unsigned int) info.stereo;
    countFramePresent = info.totalframes >= 1;
    lengthInSamples = (countFramePresent && info.nsamp > 0) ? (juce::int64) info.nsamp : -1;

    input->setPosition (firstFrame);
    return true;
}

void LAMEEncoderAudioFormat::Reader::obtainSeekTable()
{
    // A sidecar is taken only when it plainly belongs to this file; anything else is rebuilt by scanning.
    if (auto* fileStream = dynamic_cast<juce::FileInputStream*> (input))
    {
        SeekTable loaded;
        if (loadSeekTable (loaded, seekTableFileFor (fileStream->getFile())) && seekTableFitsStream (loaded, *input))
        {
            seekTable = std::move (loaded);
            return;
        }
    }

    buildSeekTable (*input, seekTable, countFramePresent);
}

int LAMEEncoderAudioFormat::Reader::decodeFrame()
{
    // One frame in, its samples out. A fresh decoder only parses the first header it is given and
    // renders that frame on the next call, so a frame that yields nothing is asked for again with no
    // new bytes. A frame it cannot render at all (its bit reservoir lies before a restart point) still
    // counts as one frame: sample numbers stay tied to frame numbers.
    mp3data_struct info {};
    unsigned char* frame = frameBytes.data();

    if (readUpTo (*input, frame, 4) != 4 || ! isMpegFrameHeader (frame))
        return -1;

    const int length = mpegFrameLength (mpegHeaderValue (frame));
    if (length < 4 || length > largestFrameBytes)
        return -1;

    const int body = readUpTo (*input, frame + 4, length - 4);
    int n = hip_decode1_headers (decoder, frame, (size_t) (4 + body), frameLeft.data(), frameRight.data(), &info);

    if (n <= 0)
        n = hip_decode1_headers (decoder, frame, 0, frameLeft.data(), frameRight.data(), &info);

    return std::max (n, 0);
}

int LAMEEncoderAudioFormat::Reader::primeDecoder (int silentFrames)
{
    const juce::int64 here = input->getPosition();
    unsigned char header[4] = {};
    const bool valid = readUpTo (*input, header, 4) == 4 && isMpegFrameHeader (header);
    input->setPosition (here);

    const int length = valid ? mpegFrameLength (mpegHeaderValue (header)) : 0;
    if (length < 4 || length > largestFrameBytes)
        return 0;

    // The restart frame's own header with no CRC word and an all-zero body: silence.
    std::fill (frameBytes.begin(), frameBytes.begin() + length, (unsigned char) 0);
    std::copy (header, header + 4, frameBytes.begin());
    frameBytes[1] |= 0x01;

    mp3data_struct info {};
    int samples = 0;

    // Each frame is drained completely: a fresh decoder holds back its first frames, and whatever it
    // holds back must be gone before the real frames, whose samples come out as they go in.
    for (int i = 0; i < silentFrames; ++i)
    {
        int n = hip_decode1_headers (decoder, frameBytes.data(), (size_t) length, frameLeft.data(), frameRight.data(), &info);

        for (int guard = 0; guard < 4; ++guard)
        {
            samples += std::max (n, 0);
            n = hip_decode1_headers (decoder, frameBytes.data(), 0, frameLeft.data(), frameRight.data(), &info);
            if (n <= 0)
                break;
        }
    }

    return samples;
}

int LAMEEncoderAudioFormat::Reader::runUpFrames (juce::int64 target)
{
    // Two frames, as long as one frame's main data covers the bit reservoir (511 bytes): the first
    // may lack its reservoir, the second overlaps with it. Small frames (low bit rates, mono) need
    // more frames to cover the reservoir.
    if (target <= 0 || target >= (juce::int64) seekTable.size())
        return 2;

    const juce::int64 here = input->getPosition();
    unsigned char header[4] = {};
    input->setPosition (seekTable[(size_t) target]);
    const bool valid = readUpTo (*input, header, 4) == 4 && isMpegFrameHeader (header);
    input->setPosition (here);

    if (! valid)
        return 2;

    const juce::uint32 value = mpegHeaderValue (header);
    const bool mono = (value >> 6 & 3) == 3;
    const int sideInfo = samplesPerFrame == 1152 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const int crc = (value >> 16 & 1) == 0 ? 2 : 0;
    const int mainData = mpegFrameLength (value) - 4 - crc - sideInfo;

    if (mainData <= 0)
        return 2;

    constexpr int reservoirBytes = 511;
    return std::max (2, 1 + (reservoirBytes + mainData - 1) / mainData);
}

void LAMEEncoderAudioFormat::Reader::restartAt (juce::int64 frame, int runUp)
{
    // The decoder's synthesis filter steps through a ring of sixteen phases whose rounding differs
    // slightly, one step per granule rendered. For a restart to give exactly the samples of a decode
    // from the start, the decoder must reach the first exact frame (runUp after the restart frame) in
    // the phase a decode from the start has there. Silent frames fed first set the phase, and give the
    // restart frame a reservoir (of zeros) to step back into; a trial run shows how many granules the
    // run-up frames render, and so how many silent frames are needed.
    constexpr int granuleSamples = 576;
    const int granulesPerFrame = samplesPerFrame / granuleSamples;
    const int period = 16 / std::gcd (16, 18);   // granules until the phase repeats

    auto start = [this] (juce::int64 k, int silentFrames)
    {
        freshDecoder();
        input->setPosition (seekTable[(size_t) k]);
        return primeDecoder (silentFrames);
    };

    auto setWindow = [this] (juce::int64 k)
    {
        windowStart = decodedTotal = k * samplesPerFrame;
        ringOffset = writePosition = 0;
        lastRestartFrame = k;
    };

    // The start of the file is a restart too (with no run-up), so that every decode is primed alike.
    constexpr int trialSilentFrames = 2;
    const juce::int64 lowest = frame == 0 ? 0 : std::max<juce::int64> (1, frame - 3);

    for (juce::int64 k = frame; k >= lowest; --k)
    {
        const int frames = k == 0 ? 0 : runUp;
        int rendered = start (k, trialSilentFrames);
        for (int i = 0; i < frames; ++i)
            rendered += std::max (0, decodeFrame());

        const int granules = rendered / granuleSamples;
        const int wanted = (int) ((k + frames) * granulesPerFrame % period);
        const int shortBy = ((wanted - granules) % period + period) % period;

        if (shortBy % granulesPerFrame == 0)
        {
            start (k, trialSilentFrames + shortBy / granulesPerFrame);
            setWindow (k);
            return;
        }
    }

    start (frame, trialSilentFrames);   // no phase fits: the samples differ from a decode from the start by rounding only
    setWindow (frame);
}

void LAMEEncoderAudioFormat::Reader::decodeUpTo (juce::int64 sample)
{
    while (decodedTotal < sample)
    {
        int n = decoder != nullptr ? decodeFrame() : -1;

        // A frame that rendered less than a whole frame (run-up, or past the end) is padded with
        // silence, so each frame occupies its own samples.
        n = juce::jlimit (0, samplesPerFrame, n);
        std::fill (frameLeft.begin() + n, frameLeft.begin() + samplesPerFrame, (short) 0);
        std::fill (frameRight.begin() + n, frameRight.begin() + samplesPerFrame, (short) 0);

        if (numChannels == 1)
            std::copy (frameLeft.begin(), frameLeft.begin() + n, frameRight.begin());

        n = samplesPerFrame;

        for (int i = 0; i < n; ++i)
        {
            leftRing[(size_t) writePosition] = frameLeft[(size_t) i];
            rightRing[(size_t) writePosition] = frameRight[(size_t) i];
            if (++writePosition == ringSize)
                writePosition = 0;
        }

        decodedTotal += n;

        const juce::int64 held = decodedTotal - windowStart;
        if (held > ringSize)
        {
            const juce::int64 excess = held - ringSize;
            windowStart += excess;
            ringOffset = (int) ((ringOffset + excess) % ringSize);
        }
    }
}

bool LAMEEncoderAudioFormat::Reader::readPiece (int* const* destChannels, int numDestChannels, int destOffset,
                                                juce::int64 start, int count)
{
    const bool windowEmpty = decodedTotal == windowStart;

    if (start != nextExpectedStart && (windowEmpty || start < windowStart || start > decodedTotal))
    {
        if (seekTable.empty())
            buildSeekTable (*input, seekTable, countFramePresent);

        const juce::int64 target = start / samplesPerFrame;
        const int runUp = runUpFrames (target);
        const juce::int64 frame = std::max<juce::int64> (0, target - runUp);
        if (frame >= (juce::int64) seekTable.size())
            return false;

        restartAt (frame, runUp);
        decodeUpTo (start + count);

        // The run-up frames are not exact; the window begins where the read does.
        if (frame > 0)
        {
            ringOffset = (int) ((ringOffset + start - windowStart) % ringSize);
            windowStart = start;
        }
    }
    else
    {
        decodeUpTo (start + count);
    }

    for (int c = 0; c < numDestChannels; ++c)
    {
        int* dest = destChannels[c];
        if (dest == nullptr)
            continue;

        const auto& ring = c == 0 ? leftRing : rightRing;
        auto index = (juce::int64) ringOffset + start - windowStart;

        for (int j = 0; j < count; ++j)
            dest[destOffset + j] = (int) ((juce::uint32) (juce::uint16) ring[(size_t) ((index + j) % ringSize)] << 16);
    }

    nextExpectedStart = start + count;
    return true;
}

bool LAMEEncoderAudioFormat::Reader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                                  juce::int64 startSampleInFile, int numSamples)
{
    if (sampleRate <= 0)
        return false;

    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);

    // Long reads go in pieces that the rings can hold at once.
    const int longest = ringSize / 2;

    while (numSamples > 0)
    {
        const int count = std::min (numSamples, longest);
        if (! readPiece (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, count))
            return false;

        startOffsetInDestBuffer += count;
        startSampleInFile += count;
        numSamples -= count;
    }

    return true;
}
} // namespace talmir
