#pragma once

#include <engine/GateControls.h>
#include <sync/Property_Base.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The attack of the export limiter: time = 0.0001 * 100^norm seconds. */
struct LimiterAttack
{
    double sampleRate = 48000.0;
    float coefficient = 1.0f;
    float norm = 0.0f;

    void recompute() noexcept;
};

/** The release of the export limiter: time = 0.05 * 40^norm seconds; the hold falls 7 dB per release time. */
struct LimiterRelease
{
    int mode = 1;
    double sampleRate = 48000.0;
    float norm = 0.0f;
    float coefficientA = 0.5f;
    float coefficientB = 0.0f;

    void recompute() noexcept;
};

/** Keeps an export below its peak ceiling after the exporter has raised it to a loudness target: a
    look-ahead peak limiter that delays the audio by lookAhead samples so that a peak is already
    attenuated when it arrives. Configured through its three properties; used by one thread (the
    exporter's), which sets the sample rate and channel count before the first block. */
class Limiter
{
public:
    /** Each normalised 0..1. */
    struct Params
    {
        float drive = 0.5f, ceiling = 1.0f, attack = 0.0f, release = 0.0f;

        bool operator== (const Params&) const = default;
    };

    Limiter();

    /** Limits the buffer in place; its channel count must not exceed numChannels. Allocates nothing. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    LocalProperty<Params> params;
    LocalProperty<double> sampleRate { 0.0 };
    LocalProperty<juce::uint64> numChannels { 0 };

    static constexpr int lookAhead = 32;

    float getEnvelope() const noexcept { return envelope; }
    float getHold() const noexcept { return hold; }
    float getFloor() const noexcept { return floor; }

private:
    void setParams (const Params& p);
    void setSampleRate (double rate);
    void setNumChannels (juce::uint64 n);

    DecibelControl drive { 0.5f, -12.0f, 24.0f, 0.0f, 1.0f };
    LimiterAttack attack;
    LimiterRelease release;
    DecibelControl ceiling { 1.0f, -20.0f, 20.0f, 0.0f, 1.0f };
    float envelope = 0.0f, floor = 0.0f, hold = 0.0f;
    juce::uint8 writeIndex = 0;
    std::vector<std::array<float, 64>> rings;

    JUCE_DECLARE_NON_COPYABLE (Limiter)
};
