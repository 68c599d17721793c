#pragma once

#include <SoundTouch.h>

#include <atomic>

/** The pitch-shifting engine of the pitch shift and the voice disguise: one SoundTouch stretcher at
    48000 Hz and one channel, whatever the engine's rate, primed with 1718 zero samples so that it
    normally returns a whole block for every block it is given. */
class PitchShifter
{
public:
    PitchShifter();

    /** Shifts n samples of x into y by the present semitones (audio thread). When the stretcher comes
        up short it is cleared, primed and fed the block again, once; what is still missing is silence. */
    void process (const float* x, float* y, int n);

    /** Clears the stretcher and feeds it the 1718 priming zeros. */
    void clearAndPrime();

    /** Runs blocks of the largest size through the stretcher at the extreme shifts so that its buffers
        have grown before the audio thread uses it, then clears and primes it (message thread). */
    void warmUp (int maximumBlockSize);

    std::atomic<float> semitones { 0.0f };
    int recoveries = 0;   // blocks that needed the recovery since construction (audio thread)

    static constexpr int primingSamples = 1718;

private:
    void prime();
    soundtouch::SoundTouch stretcher;
};
