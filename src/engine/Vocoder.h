#pragma once

#include "FxBase.h"
#include "VocoderBank.h"

#include <sync/PadRobotParams.h>

#include <array>
#include <limits>

/** The robot voice's state: a 20-band channel vocoder whose bands follow the voice and shape a fixed
    carrier played at one of three pitches. VocoderStereo supplies the processing. */
class Vocoder : public FxBase
{
public:
    static constexpr int numBands = 20;

    explicit Vocoder (PadRobotParams& settings);

    void setSampleRate (double r) override;
    void applyPendingSettings() override;
    /** Never skipped: the carrier's phase runs on through silence. */
    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }

    /** Half-sample steps per output sample a robot type selects: round(3 t) half to even, 0 -> 4,
        1 -> 2, 2 -> 1; anything else keeps current. t is clamped to 0..1 first (NaN 0). */
    static int carrierStepFor (float type, int current) noexcept;

    int carrierStep() const noexcept { return step; }
    float envelopeWeight() const noexcept { return h; }
    const VocoderBank<(std::size_t) numBands>& analysisBands() const noexcept { return analysis; }

protected:
    /** The next carrier sample; advances the phase. */
    float nextCarrier() noexcept;
    /** One vocoder sample from one modulator sample. */
    float vocode (float modulator) noexcept;

    ParameterRelay<bool> enabledRelay;
    ParameterRelay<float> typeRelay;
    VocoderBank<(std::size_t) numBands> analysis {};
    VocoderBank<(std::size_t) numBands> synthesis {};
    std::array<float, numBands> envelopes {};
    float h = 0.0f;
    int phase = 0;
    int step = 2;
};
