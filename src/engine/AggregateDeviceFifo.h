#pragma once

#include "AggregateDevice.h"
#include "LinearResampler.h"
#include "SampleRing.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/** A device slot's ring between a sound card's worker thread and the audio clock, with rate
    adaptation on the card's side: a linear resampler whose step a slow controller steers so that the
    ring's fill stays near a target, and skip-ahead that drops stale audio once the ring has filled.
    A capture ring is fed by its card's callback (and may follow another slot's card, through that
    slot's next chain); a render ring is drained by its card's callback. The clock's drift control
    steers the capture rings, each render callback its own ring.

    Threads: the rebuild sets the routing fields (deviceName to next) under the device-set lock with
    the ring's cards stopped; the card threads only read them. ratio is an atomic that the side running
    the controller stores and the other side loads. The fill statistics belong to the side that runs
    the controller (the clock for capture, the card for render). */
class AggregateDevice::Fifo : public SampleRing
{
public:
    static constexpr double minRatio = 0.99;
    static constexpr double maxRatio = 1.01;

    Fifo();

    /** The ring and its controller afresh, for a new device set at sampleRate; routing cleared. */
    void reset (double sampleRate);

    /** KsDeviceCallback of a capture card: count interleaved samples of the whole card. */
    static void captureCallback (float* samples, unsigned count, double rateRatio, void* context);
    /** KsDeviceCallback of a render card: fills count interleaved samples of the whole card. */
    static void renderCallback (float* samples, unsigned count, double rateRatio, void* context);

    /** One step of the fast-falling minimum and the slow average of the fill (samples). */
    void updateFillStatistics (float fill) noexcept;
    /** One controller step towards holding targetOffset samples on average. */
    void updateRatio (double targetOffset, bool render) noexcept;
    /** The clock's drift control on a capture ring, once per block of frames before it is read: fill
        statistics, ratio (holding 2.5 blocks of the ring's samples) and skip-ahead. */
    void driftStep (int frames, bool whileReconfiguring) noexcept;
    /** The clock's skip-ahead on a capture ring: cuts 7 queued blocks (3 while reconfiguring) of
        frames back to 3 (2); where 7 blocks do not fit, a ring too full for one more block is cut. */
    void skipAheadCapture (int frames, bool whileReconfiguring) noexcept;

    double getRatio() const noexcept { return ratio.load (std::memory_order_relaxed); }
    void setRatio (double r) noexcept { ratio.store (r, std::memory_order_relaxed); }
    float getMinFill() const noexcept { return minFill; }
    float getAvgFill() const noexcept { return avgFill; }
    void setAvgFill (float value) noexcept
    {
        avgFill = value;
        avgFillStep = 0.0f;
    }
    int getSkippedSamples() const noexcept { return skippedSamples.load (std::memory_order_relaxed); }
    int getOverflowFrames() const noexcept { return overflowFrames.load (std::memory_order_relaxed); }

    // Routing, set by the rebuild (see the class comment).
    juce::String deviceName;     // key of the card this ring serves; empty while idle
    bool mapped = false;         // carries only some of the card's channels, or follows another slot's card
    int firstChannel = 0;        // first card channel of that range
    Fifo* next = nullptr;        // next ring served by the same card (not owned)
    int deviceChannels = 0;      // the card's channel count
    int channels = 0;            // channels carried: 0 (idle), 1 or 2

    /** Where the clock reads a capture block to, or the mixer writes a render block to. */
    std::array<std::array<float, capacity>, 2> scratch {};

private:
    void capture (const float* samples, unsigned count) noexcept;
    void render (float* samples, unsigned count) noexcept;
    void pushFrame (float left, float right, float* chunk, int& queued) noexcept;

    std::atomic<int> skippedSamples { 0 };
    std::atomic<int> overflowFrames { 0 };
    std::atomic<double> ratio { 1.0 };
    double centreRatio = 1.0; // the ratio the card has needed, learned slowly; the controller's side only
    double sampleRate = 48000.0;
    float minFill = 4096.0f;
    float avgFill = 0.0f;
    float avgFillStep = 0.0f; // the last statistics step's change of avgFill
    float shortfall = 0.0f;   // capture: samples of silence recent short reads stood in for (clock side)
    LinearResampler resampler;
};
