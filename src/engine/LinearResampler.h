#pragma once

/** The state of a two-channel linear interpolator that a device-side ring callback steps: the step is
    ring frames per device frame (capture: ring frames written per device frame). Used by one device
    thread at a time. */
struct LinearResampler
{
    float step = 1.0f;
    float inverseStep = 1.0f;
    float previousLeft = 0.0f, currentLeft = 0.0f;
    float previousRight = 0.0f, currentRight = 0.0f;
    float phase = 0.0f;

    /** Samples and phase 0, the given step. */
    void reset (float newStep) noexcept
    {
        *this = {};
        setStep (newStep);
    }

    void setStep (float newStep) noexcept
    {
        step = newStep;
        inverseStep = 1.0f / newStep;
    }
};
