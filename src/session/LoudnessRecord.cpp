/*
 * Feeds interleaved float frames to a libebur128 meter and reads back the integrated loudness and
 * the largest peak. The meter is kept only when libebur128 accepts the channel count and rate;
 * without it, adding frames does nothing and the two readings are minus infinity and 0.
 */
#include "LoudnessRecord.h"

#include <cmath>
#include <limits>

void LoudnessRecord::MeterDeleter::operator() (ebur128_state* state) const noexcept
{
    // ebur128_destroy takes the address of the pointer and nulls it, which here changes only this
    // call's own copy.
    ebur128_destroy (&state);
}

LoudnessRecord::LoudnessRecord (unsigned int channels, unsigned long sampleRate, bool shouldNormalise)
    : normalise (shouldNormalise), numChannels (channels)
{
    const int modes = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK
                    | EBUR128_MODE_TRUE_PEAK;

    if (channels > 0 && sampleRate > 0)
        meter.reset (ebur128_init (channels, sampleRate, modes));

    if (meter != nullptr)
    {
        ebur128_set_channel (meter.get(), 0, EBUR128_LEFT);
        if (channels > 1)
            ebur128_set_channel (meter.get(), 1, EBUR128_RIGHT);
    }
}

LoudnessRecord::~LoudnessRecord()
{
    limiter.reset();
    meter.reset();
}

void LoudnessRecord::addFrames (const float* interleaved, std::size_t frames)
{
    if (meter != nullptr && frames > 0)
        ebur128_add_frames_float (meter.get(), interleaved, frames);
}

double LoudnessRecord::measureIntegrated() const
{
    double loudness = -std::numeric_limits<double>::infinity();
    if (meter != nullptr)
        ebur128_loudness_global (meter.get(), &loudness);
    return loudness;
}

double LoudnessRecord::measurePeak() const
{
    double largest = 0.0;

    for (unsigned int c = 0; meter != nullptr && c < numChannels; ++c)
    {
        // Both start at 0, so a query that fails leaves the maximum as it was.
        double sample = 0.0, truePeak = 0.0;
        ebur128_sample_peak (meter.get(), c, &sample);
        ebur128_true_peak (meter.get(), c, &truePeak);
        largest = std::max (largest, std::max (sample, truePeak));
    }

    return largest;
}
