#pragma once

/** The robot voice's carrier: one period of 608 samples of a buzzy, zero-mean waveform with its peak
    at the start, read at one of three pitches. */
struct VocoderCarrier
{
    static constexpr int length = 608;
    static const float* samples() noexcept;
};
