/*
 * Splits each modulator sample into bands, scales one shared carrier sample by every band's
 * smoothed level, filters the scaled copies through a second bank and sums them. Filter memories,
 * envelopes and carrier phase carry over between calls, so samples must arrive in order. Until
 * setSampleRate has run with a non-zero rate, the coefficients and h are zero and the output is
 * silence.
 */
#include "Vocoder.h"
#include "VocoderCarrier.h"

#include <cmath>

Vocoder::Vocoder (PadRobotParams& settings)
    : FxBase ("Vocoder"), enabledRelay (settings.enabled), typeRelay (settings.mix)
{
    followEnabled (enabledRelay);
    typeRelay.signal.connect ([this] (float t) { step = carrierStepFor (t, step); });
}

int Vocoder::carrierStepFor (float type, int current) noexcept
{
    // A type of 0.5 gives 1.5, which rounds to 2 and selects step 1; 1.0 gives 3 and keeps the
    // current step.
    const float r = std::nearbyint (3.0f * clampSetting (type, 0.0f, 1.0f));
    if (r == 0.0f)
        return 4;
    if (r == 1.0f)
        return 2;
    if (r == 2.0f)
        return 1;
    return current;
}

void Vocoder::setSampleRate (double r)
{
    if (r != 0.0)
    {
        const double pi = std::acos (-1.0);
        const double ratio = std::pow (2.0, 0.28070176);
        // The centres climb from about 185 Hz to about 7459 Hz at k = 19; each band's two stages
        // are tuned 2% below and above its centre.
        double fc = 440.0 * std::pow (2.0, -1.25);

        for (int k = 0; k < numBands; ++k)
        {
            for (auto* bank : { &analysis, &synthesis })
            {
                bank->f1[(size_t) k] = (float) (2.0 * std::sin (pi * 0.98 * fc / r));
                bank->f2[(size_t) k] = (float) (2.0 * std::sin (pi * 1.02 * fc / r));
                bank->q = 0.05f;
            }
            fc *= ratio;
        }

        h = (float) (std::pow (2.0, 1.8536) * 0.001);
        bypassRamp.setSampleRate (r);
    }
}

void Vocoder::applyPendingSettings()
{
    enabledRelay.drain();
    typeRelay.drain();
}

float Vocoder::nextCarrier() noexcept
{
    const float* t = VocoderCarrier::samples();
    const int k = phase / 2;
    // phase counts half samples: 3 gives the midpoint of t[1] and t[2], and 1215 blends the last
    // sample with the first.
    const float c = t[k] + 0.5f * (float) (phase % 2) * (t[(k + 1) % VocoderCarrier::length] - t[k]);
    phase = (phase + step) % (2 * VocoderCarrier::length);
    return c;
}

float Vocoder::vocode (float m) noexcept
{
    const float c = nextCarrier();

    // Band by band as vectors; only the sum runs in band order, so the result keeps its rounding.
    std::array<float, numBands> bands;
    analysis.process (m, bands.data());

    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        const float a = bands[k];
        // The cap holds each envelope within 0 to 6, so the carrier's gain below is at most about
        // 2.45.
        envelopes[k] = std::min (a * a, 6.0f) * h + (1.0f - h) * envelopes[k];
        bands[k] = std::sqrt (envelopes[k]) * c;
    }

    synthesis.process (bands.data(), bands.data());

    float sum = 0.0f;
    for (const float y : bands)
        sum += y;

    return sum * 5.6f;
}
