#pragma once

#include <sync/Property_Base.h>

#include <atomic>
#include <cstdint>

/** The one-pole gain smoother of the effects and the mixer: each sample,
    current = c1 * current + c0 * target.

    The coefficient pair is one 64-bit atomic word, written by `updateCoefficients` on any thread and
    read by the audio thread, so it is never seen torn. target has one writer, often the message
    thread: each value it takes is copied into an atomic, and the side that runs the ramp reads that
    copy (audioTarget). current is the audio thread's. */
class DezipperControlBase
{
public:
    DezipperControlBase (LocalProperty<double>* rate, float initial);
    virtual ~DezipperControlBase() = default;

    /** Writes r to the rate observable when it differs, then recomputes the coefficients for r. */
    void setSampleRate (double r);
    /** Recomputes {c0, c1} for rate r (c0 = 0 at rate 0, 1 at ramp time 0). */
    void updateCoefficients (double r);

    /** Applies the ramp to a stereo pair; in and out may be the same memory. */
    virtual void process (const float* inL, const float* inR, float* outL, float* outR, int n);
    /** Applies the ramp to one channel; in and out may be the same memory. */
    virtual void process (const float* in, float* out, int n);

    /** One step of the ramp (nothing once it has reached its target); returns the new current value. */
    float step() noexcept
    {
        const float t = audioTarget();
        if (current != t)
        {
            const auto c = coefficients();
            current = c.c1 * current + c.c0 * t;
        }
        return current;
    }

    struct Pair
    {
        float c0 = 0.0f, c1 = 1.0f;
    };

    Pair coefficients() const noexcept;
    /** target as the ramp's own thread sees it. */
    float audioTarget() const noexcept { return sharedTarget.load (std::memory_order_relaxed); }

    LocalProperty<int> stepDivisor { 1 };   // the rate is divided by it in the coefficient formula
    LocalProperty<float> target;            // the value the ramp moves to
    float current;                          // the present gain
    double rampTime = 0.02;                 // seconds

private:
    LocalProperty<double>* sampleRate;
    std::atomic<std::uint64_t> packed { 0 };
    std::atomic<float> sharedTarget;                // target's latest value, for the ramp's thread
    sigslot::scoped_connection targetConnection;
};
