#pragma once

#include <sync/Property_Base.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The recorder's side that the mixer drives: one track per mixer input pair (pairs 0 to 12 are
    channel types 0 to 12, pair 13 the sound pads) and a last one for the stereo recording mix; the
    mixer reads each track's channel count on the audio thread and hands every block to processBlock.

    For now this holds only that side: the tracks' settings and a record of the blocks it was given.
    Writing files comes with the recording work. */
class MultiTrackRecorder
{
public:
    /** One track's settings; set on the message thread, the channel count only while the mix tick is
        held off (the device-set lock), so the audio thread reads the same count for a whole block. */
    struct Track
    {
        LocalProperty<bool> enabled { false };
        LocalProperty<juce::String> name;
        LocalProperty<std::uint64_t> channelCount { 0 };   // 0, 1 or 2
        LocalProperty<double> sampleRate { 48000.0 };
        LocalProperty<std::uint64_t> blockSize { 0 };
    };

    explicit MultiTrackRecorder (int numTracks = 15);

    Track& getTrack (int index) noexcept { return *tracks[static_cast<size_t> (index)]; }
    int getNumTracks() const noexcept { return static_cast<int> (tracks.size()); }

    /** Audio thread: one block, its channels in track order (1 or 2 per track with a non-zero count),
        the recording mix's two last. Allocates nothing, takes no lock. */
    void processBlock (const juce::AudioBuffer<float>& block) noexcept;

    /** Blocks handed over so far, and the channel and sample counts and first samples of the last. */
    std::atomic<int> blocksSeen { 0 };
    std::atomic<int> lastNumChannels { 0 };
    std::atomic<int> lastNumSamples { 0 };
    static constexpr int maxChannels = 30;
    std::array<std::atomic<float>, maxChannels> lastFirstSamples {};

private:
    std::vector<std::unique_ptr<Track>> tracks;

    JUCE_DECLARE_NON_COPYABLE (MultiTrackRecorder)
};
