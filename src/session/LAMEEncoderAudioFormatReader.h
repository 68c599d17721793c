#pragma once

#include "LAMEEncoderAudioFormat.h"
#include "Mp3SeekTable.h"

#include <lame/lame.h>

#include <vector>

namespace talmir
{
/** Decodes with LAME's decoder into two rings of 16-bit samples and seeks through the frame table:
    a read away from the decoded window restarts the decoder two frames before the one it needs (the
    bit reservoir's run-up). Sequential reads never seek. Used on one thread at a time. */
class LAMEEncoderAudioFormat::Reader : public juce::AudioFormatReader
{
public:
    /** Opens the stream; on failure the sample rate stays 0. The reader owns the stream. */
    Reader (juce::InputStream* sourceStream, bool seekTableSwitch);
    ~Reader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    const SeekTable& getSeekTable() const noexcept { return seekTable; }
    bool hasCountFrame() const noexcept { return countFramePresent; }
    int getSamplesPerFrame() const noexcept { return samplesPerFrame; }
    /** The frame the latest decoder restart began at (-1 before the first). */
    juce::int64 getLastRestartFrame() const noexcept { return lastRestartFrame; }

private:
    bool open();
    void obtainSeekTable();
    void freshDecoder();
    int primeDecoder (int silentFrames);
    int runUpFrames (juce::int64 target);
    void restartAt (juce::int64 frame, int runUp);
    int decodeFrame();
    void decodeUpTo (juce::int64 sample);
    bool readPiece (int* const* destChannels, int numDestChannels, int destOffset, juce::int64 start, int count);

    SeekTable seekTable;
    int samplesPerFrame = 1152;
    int ringSize = 294912;
    std::vector<juce::int16> leftRing, rightRing;
    juce::int64 windowStart = 0;
    juce::int64 decodedTotal = 0;
    int ringOffset = 0;
    int writePosition = 0;
    juce::int64 nextExpectedStart = -1;
    juce::int64 lastRestartFrame = -1;
    bool countFramePresent = false;
    bool seekTableWanted = true;
    hip_t decoder = nullptr;

    std::vector<unsigned char> frameBytes;
    std::vector<short> frameLeft, frameRight;

    JUCE_DECLARE_NON_COPYABLE (Reader)
};
} // namespace talmir
