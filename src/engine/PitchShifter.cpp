#include "PitchShifter.h"

#include <cstring>
#include <vector>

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
    stretcher.setSampleRate (48000);
    stretcher.setChannels (1);
    stretcher.setTempoChange (0.0);
    stretcher.setRateChange (0.0);
    stretcher.setSetting (SETTING_USE_QUICKSEEK, 1);
    stretcher.setSetting (SETTING_USE_AA_FILTER, 0);
    prime();
    stretcher.setSetting (SETTING_SEQUENCE_MS, 20);
    stretcher.setSetting (SETTING_SEEKWINDOW_MS, 10);
    stretcher.setSetting (SETTING_OVERLAP_MS, 6);
}

void PitchShifter::prime()
{
    stretcher.putSamples (zeros(), (unsigned int) primingSamples);
}

void PitchShifter::clearAndPrime()
{
    stretcher.clear();
    prime();
}

bool PitchShifter::tryClearAndPrime()
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (! held.isLocked())
        return false;

    clearAndPrime();
    return true;
}

void PitchShifter::setPitch (float s)
{
    const juce::SpinLock::ScopedLockType held (lock);
    if (s == applied.load())
        return;

    stretcher.setPitchSemiTones (s);
    applied.store (s);
}

void PitchShifter::process (const float* x, float* y, int n)
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (! held.isLocked())
    {
        std::memset (y, 0, sizeof (float) * (size_t) n);
        return;
    }

    shift (x, y, n);
}

void PitchShifter::shift (const float* x, float* y, int n)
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
        ++recoveries;
        clearAndPrime();
        stretcher.putSamples (x, (unsigned int) n);
    }
}

void PitchShifter::warmUp (int maximumBlockSize)
{
    if (maximumBlockSize <= 0)
        return;

    // The stretcher's buffers only ever grow: a burst far larger than a block (the recovery path puts
    // the priming and a block again) at both extremes, where its two stages run in either order, then
    // ordinary blocks at a spread of shifts.
    const int burst = 16 * (primingSamples + maximumBlockSize);
    std::vector<float> in ((size_t) burst, 0.0f), out ((size_t) burst);
    const float kept = applied.load();

    for (float s : { -12.0f, 12.0f })
    {
        setPitch (s);
        const juce::SpinLock::ScopedLockType held (lock);
        stretcher.putSamples (in.data(), (unsigned int) burst);
        while (stretcher.receiveSamples (out.data(), (unsigned int) burst) > 0) {}
        clearAndPrime();
    }

    for (float s : { -12.0f, -9.0f, -7.0f, -3.0f, 0.0f, 3.0f, 7.0f, 9.0f, 12.0f })
    {
        setPitch (s);
        for (int b = 0; b < 16; ++b)
            process (in.data(), out.data(), maximumBlockSize);
    }

    setPitch (kept);
    const juce::SpinLock::ScopedLockType held (lock);
    clearAndPrime();
    recoveries = 0;
}
