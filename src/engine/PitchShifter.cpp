/*
 * Changes a mono stream's pitch block by block, and moves to a new pitch by swapping two
 * stretchers instead of retuning the one in use. prepare claims the stand-by, tunes it and
 * publishes it as ready; a process call that wants exactly that pitch takes it, and changeOver
 * hands the former stretcher back as held. While blocks run, whoever wins the compare-exchange on
 * standbyState owns the stand-by. The input ring, updated with each processed block, lets the new
 * stretcher continue in mid-signal.
 */
#include "PitchShifter.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace
{
const float* zeros()
{
    static const float block[PitchShifter::primingSamples] = {};
    return block;
}
} // namespace

PitchShifter::PitchShifter()
{
    // The stand-by is made by the first prepare: a shifter whose pitch never changes has one.
    stretchers[0] = std::make_unique<soundtouch::SoundTouch>();
    configure (*stretchers[0]);
}

PitchShifter::~PitchShifter() = default;

void PitchShifter::configure (soundtouch::SoundTouch& stretcher)
{
    stretcher.setSampleRate (48000);
    stretcher.setChannels (1);
    stretcher.setTempoChange (0.0);
    stretcher.setRateChange (0.0);
    stretcher.setSetting (SETTING_USE_QUICKSEEK, 1);
    stretcher.setSetting (SETTING_USE_AA_FILTER, 0);
    prime (stretcher);
    stretcher.setSetting (SETTING_SEQUENCE_MS, 20);
    stretcher.setSetting (SETTING_SEEKWINDOW_MS, 10);
    stretcher.setSetting (SETTING_OVERLAP_MS, 6);
}

void PitchShifter::prime (soundtouch::SoundTouch& stretcher)
{
    stretcher.putSamples (zeros(), (unsigned int) primingSamples);
}

void PitchShifter::clearAndPrime()
{
    auto& s = running();
    s.clear();
    prime (s);
    history.fill (0.0f);
    historyPosition = 0;
}

void PitchShifter::setPitch (float s)
{
    for (auto& stretcher : stretchers)
        if (stretcher != nullptr)
            stretcher->setPitchSemiTones (s);
    applied.store (s);
    standbyPitch.store (s);
    standbyState.store (standbyHeld);
}

void PitchShifter::prepare (float s)
{
    for (;;)
    {
        int state = standbyState.load (std::memory_order_acquire);
        if (state == standbyTaken)
        {
            // A block is changing over to the stand-by: it hands the other stretcher back at its end.
            std::this_thread::yield();
            continue;
        }
        if (state == standbyReady && standbyPitch.load (std::memory_order_relaxed) == s)
            return;
        // Claiming a ready stand-by keeps a block from using it half tuned. The exchange fails
        // when a block took it first, or for no reason, as the weak form may; the loop then looks
        // again.
        if (standbyState.compare_exchange_weak (state, standbyHeld, std::memory_order_acq_rel))
            break;
    }

    // Held: no block changes over now, so which stretcher stands by stays put.
    auto& slot = stretchers[(size_t) (1 - active.load (std::memory_order_relaxed))];
    if (slot == nullptr)
    {
        slot = std::make_unique<soundtouch::SoundTouch>();
        configure (*slot);
        warm (*slot, warmedBlockSize);
    }
    auto& stretcher = *slot;
    // warm leaves its last test pitch behind and a former running stretcher holds old input, so
    // pitch and contents are both set anew.
    stretcher.setPitchSemiTones (s);
    stretcher.clear();
    prime (stretcher);
    standbyPitch.store (s, std::memory_order_relaxed);
    // The release store comes last: a block that sees ready also sees the pitch and the finished
    // stretcher.
    standbyState.store (standbyReady, std::memory_order_release);
}

// x and y must not overlap: a recovery and remember read x again after y has been written.
void PitchShifter::process (const float* x, float* y, int n)
{
    if (n <= 0)
        return;

    const float wanted = semitones.load (std::memory_order_relaxed);
    // Without a stand-by ready at exactly the wanted pitch the block keeps the present one, and
    // each later block tries again.
    if (wanted != applied.load (std::memory_order_relaxed) && standbyState.load (std::memory_order_acquire) == standbyReady
        && standbyPitch.load (std::memory_order_relaxed) == wanted)
    {
        int expected = standbyReady;
        if (standbyState.compare_exchange_strong (expected, standbyTaken, std::memory_order_acq_rel))
        {
            changeOver (x, y, n);
            return;
        }
    }

    shift (running(), x, y, n);
    remember (x, n);
}

void PitchShifter::changeOver (const float* x, float* y, int n)
{
    auto& old = running();
    auto& next = standby();

    // The stand-by takes up where the running one is: it holds the same recent input.
    next.clear();
    // Oldest sample first: with historyPosition 494, samples 494 to 1717 go in, then 0 to 493.
    next.putSamples (history.data() + historyPosition, (unsigned int) (primingSamples - historyPosition));
    next.putSamples (history.data(), (unsigned int) historyPosition);

    // A block larger than the warm-up's switches without a fade, as fadingOut cannot hold it and
    // growing it here would allocate.
    const bool crossfade = n <= (int) fadingOut.size();
    if (crossfade)
        shift (old, x, fadingOut.data(), n);
    shift (next, x, y, n);
    if (crossfade)
        for (int i = 0; i < n; ++i)
        {
            // For n = 4 the weights are 0.25, 0.5, 0.75 and 1, so the block ends wholly on the new
            // stretcher.
            const float w = (float) (i + 1) / (float) n;
            y[i] = fadingOut[(size_t) i] + w * (y[i] - fadingOut[(size_t) i]);
        }

    active.store (1 - active.load (std::memory_order_relaxed), std::memory_order_relaxed);
    applied.store (standbyPitch.load (std::memory_order_relaxed));
    remember (x, n);
    // Given back last, as prepare may retune the former stretcher the moment it sees held.
    standbyState.store (standbyHeld, std::memory_order_release);
}

void PitchShifter::remember (const float* x, int n) noexcept
{
    if (n >= primingSamples)
    {
        // Of 4000 samples the last 1718 are kept, and index 0 is then the oldest.
        std::memcpy (history.data(), x + (n - primingSamples), sizeof (float) * (size_t) primingSamples);
        historyPosition = 0;
        return;
    }

    // From position 1700, 512 samples split into 18 up to the end and 494 at the start, leaving
    // the position at 494.
    const int first = std::min (n, primingSamples - historyPosition);
    std::memcpy (history.data() + historyPosition, x, sizeof (float) * (size_t) first);
    std::memcpy (history.data(), x + first, sizeof (float) * (size_t) (n - first));
    historyPosition = (historyPosition + n) % primingSamples;
}

void PitchShifter::shift (soundtouch::SoundTouch& stretcher, const float* x, float* y, int n, bool countRecovery)
{
    stretcher.putSamples (x, (unsigned int) n);

    int received = 0;
    bool recovered = false;

    while (received < n)
    {
        const int got = (int) stretcher.receiveSamples (y + received, (unsigned int) (n - received));
        if (got > 0)
        {
            received += got;
            continue;
        }

        if (recovered)
        {
            std::memset (y + received, 0, sizeof (float) * (size_t) (n - received));
            return;
        }

        recovered = true;
        // prepare warms a new stretcher on the message thread, so warming must not touch
        // recoveries, which belongs to the audio thread.
        if (countRecovery)
            ++recoveries;
        stretcher.clear();
        prime (stretcher);
        // Samples already received stay in y: if 300 of 512 came, the refed block supplies the
        // other 212.
        stretcher.putSamples (x, (unsigned int) n);
    }
}

void PitchShifter::warm (soundtouch::SoundTouch& stretcher, int maximumBlockSize)
{
    if (maximumBlockSize <= 0)
        return;

    // The buffers only ever grow: a burst far larger than a block (a change-over puts the history
    // and a block, the recovery path the priming and a block again) at both extremes, where the two
    // stages run in either order, then ordinary blocks at a spread of shifts.
    const int burst = 16 * (primingSamples + maximumBlockSize);
    std::vector<float> in ((size_t) burst, 0.0f), out ((size_t) burst);

    for (float s : { -12.0f, 12.0f })
    {
        stretcher.setPitchSemiTones (s);
        stretcher.putSamples (in.data(), (unsigned int) burst);
        while (stretcher.receiveSamples (out.data(), (unsigned int) burst) > 0) {}
        stretcher.clear();
        prime (stretcher);
    }

    for (float s : { -12.0f, -9.0f, -7.0f, -3.0f, 0.0f, 3.0f, 7.0f, 9.0f, 12.0f })
    {
        stretcher.setPitchSemiTones (s);
        for (int b = 0; b < 16; ++b)
            shift (stretcher, in.data(), out.data(), maximumBlockSize, false);
    }

    stretcher.clear();
    prime (stretcher);
}

void PitchShifter::warmUp (int maximumBlockSize)
{
    if (maximumBlockSize <= 0)
        return;

    // Kept for prepare, which warms a stand-by made later for the same block size.
    warmedBlockSize = maximumBlockSize;
    for (auto& stretcher : stretchers)
        if (stretcher != nullptr)
            warm (*stretcher, maximumBlockSize);

    fadingOut.assign ((size_t) maximumBlockSize, 0.0f);
    // Needed after warm, which leaves the stretchers at +12 semitones.
    setPitch (semitones.load());
    history.fill (0.0f);
    historyPosition = 0;
    recoveries = 0;
}
