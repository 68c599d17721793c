#pragma once

#include "Limiter.h"

#include <ebur128.h>

#include <memory>

/** The loudness stage of one export task: a libebur128 meter in every mode (true peak included), the
    measured values, the gain the export applies and the limiter that keeps the raised audio below its
    ceiling. Destroyed limiter first, then the meter. Used by the exporter's worker only. */
class LoudnessRecord
{
public:
    LoudnessRecord (unsigned int channels, unsigned long sampleRate, bool normalise);
    ~LoudnessRecord();

    /** False when libebur128 refused the channel count or rate. */
    bool isValid() const noexcept { return meter != nullptr; }
    /** Interleaved frames. */
    void addFrames (const float* interleaved, std::size_t frames);
    /** Integrated loudness in LUFS; -inf for silence. */
    double measureIntegrated() const;
    /** The largest of sample peak and true peak over the channels, as a linear magnitude. */
    double measurePeak() const;

    double integrated = 0.0;   // LUFS
    double peak = 0.0;         // dBFS
    double gain = 0.0;         // dB; 0 = none
    const bool normalise;

private:
    struct MeterDeleter { void operator() (ebur128_state*) const noexcept; };

    std::unique_ptr<ebur128_state, MeterDeleter> meter;
    unsigned int numChannels;

public:
    std::unique_ptr<Limiter> limiter;   // when the gain lifts the peak above -1 dBFS
};
