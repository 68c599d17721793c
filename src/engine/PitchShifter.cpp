#include "PitchShifter.h"

#include <algorithm>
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

void PitchShifter::process (const float* x, float* y, int n)
{
    stretcher.setPitchSemiTones (semitones.load());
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

    std::vector<float> in ((size_t) maximumBlockSize, 0.0f), out ((size_t) maximumBlockSize);
    const float saved = semitones.load();

    for (float s : { -12.0f, 12.0f, -7.0f, 0.0f, 7.0f })
    {
        semitones.store (s);
        for (int b = 0; b < 16; ++b)
            process (in.data(), out.data(), maximumBlockSize);
    }

    semitones.store (saved);
    clearAndPrime();
    recoveries = 0;
}
