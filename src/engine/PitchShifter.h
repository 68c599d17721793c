#pragma once

#include <juce_core/juce_core.h>

#include <SoundTouch.h>

#include <atomic>

/** The pitch-shifting engine of the pitch shift and the voice disguise: one SoundTouch stretcher at
    48000 Hz and one channel, whatever the engine's rate, primed with 1718 zero samples so that it
    normally returns a whole block for every block it is given.

    A new pitch makes the stretcher design a new filter, which allocates: so the pitch is set on the
    message thread (setPitch), under a spin lock that the audio thread only try-locks. A block that
    finds the lock taken (a pitch change at that very moment) comes out silent. */
class PitchShifter
{
public:
    PitchShifter();

    /** Shifts n samples of x into y at the present pitch (audio thread). When the stretcher comes up
        short it is cleared, primed and fed the block again, once; what is still missing is silence. */
    void process (const float* x, float* y, int n);

    /** Sets the stretcher's pitch (message thread); waits for a block in progress to finish. */
    void setPitch (float semitones);
    /** The pitch the stretcher runs at. */
    float pitch() const noexcept { return applied.load(); }

    /** Clears the stretcher and feeds it the priming zeros; false (nothing done) while a pitch change
        holds the stretcher (audio thread). */
    bool tryClearAndPrime();

    /** Runs blocks of the largest size through the stretcher at the extreme shifts so that its buffers
        have grown before the audio thread uses it, then clears and primes it (message thread). */
    void warmUp (int maximumBlockSize);

    std::atomic<float> semitones { 0.0f };  // the shift the owner's "Semitones" parameter last gave
    int recoveries = 0;                      // blocks that needed the recovery since the warm-up (audio thread)

    static constexpr int primingSamples = 1718;

private:
    void prime();
    void clearAndPrime();
    void shift (const float* x, float* y, int n);

    juce::SpinLock lock;   // held by the audio thread for a block, by the message thread for a pitch change
    soundtouch::SoundTouch stretcher;
    std::atomic<float> applied { 0.0f };
};
