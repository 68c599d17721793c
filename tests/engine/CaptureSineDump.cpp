// Writes what a 1 kHz sine becomes on its way through a device slot's capture ring: a stereo card
// delivers 240-frame blocks, the audio clock runs its drift-control step and reads each block as the
// mix tick does. Writes the left channel of ten seconds as raw little-endian
// float32 to the file named by the first argument, after two settling minutes; check_capture_sine.py measures it.
#include <engine/AggregateDeviceFifo.h>
#include <engine/PerformanceCounter.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
std::int64_t simulatedNow = 0;
std::int64_t simulatedTime() { return simulatedNow; }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::FILE* out = std::fopen (argv[1], "wb");
    if (out == nullptr)
        return 2;

    PerformanceCounter::setSource (&simulatedTime);
    constexpr int frames = 240;
    constexpr std::int64_t period = std::int64_t { frames } * 10'000'000 / 48000;

    AggregateDevice::Fifo fifo;
    fifo.reset (48000.0);
    fifo.deviceChannels = 2;
    fifo.channels = 2;
    fifo.setPeriod (period, 2 * frames);

    std::vector<float> card (2 * frames), left (frames), right (frames);
    std::int64_t sample = 0;
    const int settleBlocks = 120 * 48000 / frames;
    const int blocks = settleBlocks + 10 * 48000 / frames;
    for (int block = 0; block < blocks; ++block)
    {
        // The card's block lands a tenth of a period before the clock reads.
        simulatedNow = block * period + period * 9 / 10;
        for (int i = 0; i < frames; ++i, ++sample)
            card[static_cast<size_t> (2 * i)] = card[static_cast<size_t> (2 * i + 1)] =
                static_cast<float> (0.5 * std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (sample) / 48000.0));
        AggregateDevice::Fifo::captureCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &fifo);

        simulatedNow = (block + 1) * period;
        fifo.driftStep (frames, false);
        fifo.readStereo (left.data(), right.data(), frames, frames);
        if (block >= settleBlocks)
            std::fwrite (left.data(), sizeof (float), left.size(), out);
    }
    std::fclose (out);
    PerformanceCounter::setSource (nullptr);
    return 0;
}
