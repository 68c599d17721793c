#pragma once

#include <juce_core/juce_core.h>

#include <SoundTouch.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The pitch-shifting engine of the pitch shift and the voice disguise: a SoundTouch stretcher at
    48000 Hz and one channel, whatever the engine's rate, primed with 1718 zero samples so that it
    normally returns a whole block for every block it is given.

    A new pitch makes a stretcher design a new filter, which allocates, so the audio thread never sets
    one. There are two stretchers: the one that runs and a stand-by (made by the first prepare). The message thread readies the
    stand-by at a new pitch (prepare); a block that starts with `semitones` at that pitch changes over
    to it: the stand-by is fed the last 1718 input samples (what the running one holds), both shift the
    block, and the block crossfades from the old to the new. The former stretcher becomes the stand-by.

    Threads: process, clearAndPrime and `semitones`' reader on the audio thread; prepare on the message
    thread; setPitch and warmUp only while no block runs. The stand-by changes hands through one atomic
    state (the message thread's, ready, or taken by a change-over); nothing waits on the audio side. */
class PitchShifter
{
public:
    PitchShifter();
    ~PitchShifter();

    /** Shifts n samples of x into y: at the pitch of `semitones` when the stand-by is ready at it,
        else at the present pitch (audio thread). When the stretcher comes up short it is cleared,
        primed and fed the block again, once; what is still missing is silence. */
    void process (const float* x, float* y, int n);

    /** Sets both stretchers to the pitch; only while no block runs (construction, preparation). */
    void setPitch (float semitones);
    /** Readies the stand-by at the pitch, for the first block that starts with `semitones` at it
        (message thread; waits while a change-over is under way, never longer than a block). */
    void prepare (float semitones);
    /** The pitch the running stretcher shifts by. */
    float pitch() const noexcept { return applied.load(); }

    /** Clears the running stretcher and its input history and feeds it the priming zeros (audio
        thread). */
    void clearAndPrime();

    /** Runs blocks of the largest size through both stretchers at the extreme shifts so that their
        buffers have grown before the audio thread uses them, then clears and primes them; sizes the
        change-over's scratch (only while no block runs). */
    void warmUp (int maximumBlockSize);

    std::atomic<float> semitones { 0.0f };  // the shift blocks are to apply: the "Semitones" parameter's
    int recoveries = 0;                      // blocks that needed the recovery since the warm-up (audio thread)

    static constexpr int primingSamples = 1718;

private:
    enum StandbyState : int
    {
        standbyHeld = 0,   // the message thread's: being set up, or waiting for a pitch
        standbyReady = 1,  // set up at standbyPitch; a block may take it
        standbyTaken = 2   // a change-over is using it
    };

    soundtouch::SoundTouch& running() noexcept { return *stretchers[(size_t) active.load (std::memory_order_relaxed)]; }
    soundtouch::SoundTouch& standby() noexcept { return *stretchers[(size_t) (1 - active.load (std::memory_order_relaxed))]; }
    void shift (soundtouch::SoundTouch& stretcher, const float* x, float* y, int n, bool countRecovery = true);
    void changeOver (const float* x, float* y, int n);
    void remember (const float* x, int n) noexcept;
    static void prime (soundtouch::SoundTouch& stretcher);
    static void configure (soundtouch::SoundTouch& stretcher);
    void warm (soundtouch::SoundTouch& stretcher, int maximumBlockSize);

    std::array<std::unique_ptr<soundtouch::SoundTouch>, 2> stretchers;   // the stand-by made by the first prepare
    int warmedBlockSize = 0;                         // the message thread's: the last warm-up's block
    std::atomic<int> active { 0 };                   // the running one; changed by a change-over only
    std::atomic<float> applied { 0.0f };             // its pitch
    std::atomic<int> standbyState { standbyHeld };
    std::atomic<float> standbyPitch { 0.0f };        // written before standbyReady is published

    // The audio thread's: the last primingSamples input samples (a ring), and the old stretcher's
    // output during a change-over.
    std::array<float, primingSamples> history {};
    int historyPosition = 0;
    std::vector<float> fadingOut;
};
