#include <engine/KsCaptureDevice.h>
#include <engine/KsRenderDevice.h>
#include <platform/audio/AlsaPcm.h>

#include <support/NullPcms.h>

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using platform::audio::AlsaPcm;
using platform::audio::DataFlow;
using platform::audio::PcmFormat;
using Fault = testsupport::NullPcms::Fault;

namespace
{
constexpr unsigned frames = 240;
constexpr unsigned channels = 2;
constexpr unsigned bufferSamples = frames * channels;
constexpr int cycle = 30000;

bool waitUntil (const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Render: frame k plays k % cycle + 1 sixteen-bit steps on the left and its negation on the right. */
struct RampProbe
{
    std::atomic<int> frame { 0 };

    static void callback (float* samples, unsigned count, double, void* context)
    {
        auto& self = *static_cast<RampProbe*> (context);
        int k = self.frame.load (std::memory_order_relaxed);
        for (unsigned i = 0; i < count; i += 2, ++k)
        {
            // Half a step up, so the render's truncation lands on the whole step.
            const auto v = static_cast<float> ((k % cycle + 1 + 0.5) / 32767.5);
            samples[i] = v;
            samples[i + 1] = -v;
        }
        self.frame.store (k, std::memory_order_relaxed);
    }
};

/** Capture: keeps what it is handed, in room made before the start. */
struct CaptureProbe
{
    std::vector<float> samples = std::vector<float> (400 * bufferSamples);
    std::atomic<size_t> filled { 0 };

    static void callback (float* in, unsigned count, double, void* context)
    {
        auto& self = *static_cast<CaptureProbe*> (context);
        const auto at = self.filled.load();
        if (at + count <= self.samples.size())
        {
            std::copy (in, in + count, self.samples.begin() + static_cast<std::ptrdiff_t> (at));
            self.filled.store (at + count);
        }
    }
};

std::unique_ptr<AlsaPcm> openPcm (const char* name, DataFlow flow)
{
    std::string error;
    auto pcm = AlsaPcm::open (name, flow, 48000, channels, frames, error, { PcmFormat::s16 });
    EXPECT_NE (pcm, nullptr) << name << ": " << error;
    return pcm;
}

/** Runs the device past its warm-up, injects one xrun, and runs it on until twenty more buffers came. */
void runThroughAnXrun (testsupport::NullPcms& pcms, const char* pcmName, Fault xrun, KsDevice& device)
{
    device.restart();
    ASSERT_TRUE (waitUntil ([&] { return device.getBuffersProcessed() >= KsDevice::warmUpBuffers + 10; }));
    pcms.inject (pcmName, xrun);
    ASSERT_TRUE (waitUntil ([&] { return device.getXruns() > 0; }));
    const auto after = device.getBuffersProcessed();
    ASSERT_TRUE (waitUntil ([&] { return device.getBuffersProcessed() >= after + 20; }));
    device.stop();
    EXPECT_EQ (device.getXruns(), 1u);
    EXPECT_FALSE (device.hasVanished());
}

// The card reports an xrun either from a transfer or from a wait for it: each is counted once.
const Fault xruns[] = { Fault::xrun, Fault::xrunWhileWaiting };
const char* xrunName (Fault f) { return f == Fault::xrun ? "xrun at a transfer" : "xrun while waiting"; }
} // namespace


// A render xrun is recovered where it happened: the card gets every sample the callback made, in order.
TEST (KsDeviceFaults, RenderRecoversFromAnXrunWithoutLosingASample)
{
    for (const auto xrun : xruns)
    {
        SCOPED_TRACE (xrunName (xrun));
        testsupport::NullPcms pcms;
        RampProbe probe;
        {
            KsRenderDevice device (openPcm ("mixora_render", DataFlow::render), &RampProbe::callback, &probe);
            runThroughAnXrun (pcms, "mixora_render", xrun, device);
        }

        juce::MemoryBlock block;
        pcms.file ("out.raw").loadFileAsData (block);
        const auto* out = static_cast<const std::int16_t*> (block.getData());
        const size_t samples = block.getSize() / 2;
        const size_t warmUp = KsDevice::warmUpBuffers * bufferSamples;
        const size_t made = static_cast<size_t> (probe.frame.load()) * channels;
        ASSERT_GE (made, 30u * bufferSamples);
        ASSERT_EQ (samples, warmUp + made);
        for (size_t i = 0; i < warmUp; ++i)
            ASSERT_EQ (out[i], 0) << i;
        for (size_t f = 0; f < made / channels; ++f)
        {
            const auto expected = static_cast<int> (f % cycle + 1);
            ASSERT_EQ (out[warmUp + 2 * f], expected) << f;
            ASSERT_EQ (out[warmUp + 2 * f + 1], -expected) << f;
        }
    }
}

// A capture xrun loses what the card held, but the stream goes on with the card's samples: at most one
// break in the pattern, and only whole frames of it.
TEST (KsDeviceFaults, CaptureRecoversFromAnXrunAndGoesOnWithTheCardsSamples)
{
    for (const auto xrun : xruns)
    {
        SCOPED_TRACE (xrunName (xrun));
        testsupport::NullPcms pcms;
        CaptureProbe probe;
        {
            KsCaptureDevice device (openPcm ("mixora_source", DataFlow::capture), &CaptureProbe::callback, &probe);
            runThroughAnXrun (pcms, "mixora_source", xrun, device);
        }

        const size_t count = probe.filled.load() / channels;
        ASSERT_GE (count, 30u * frames);
        int breaks = 0;
        long previous = 0;
        for (size_t f = 0; f < count; ++f)
        {
            const long left = std::lround (probe.samples[2 * f] * 32767.0f);
            ASSERT_EQ (std::lround (probe.samples[2 * f + 1] * 32767.0f), -left) << f;
            ASSERT_TRUE (left >= 1 && left <= cycle) << f << ": " << left;
            if (f > 0 && left != previous % cycle + 1)
                ++breaks;
            previous = left;
        }
        EXPECT_LE (breaks, 1);
    }
}

// A card unplugged mid-stream ends the worker in bounded time: the device says it vanished, processes
// nothing more, counts no xrun for it, cannot be restarted, and stops and goes without hanging.
TEST (KsDeviceFaults, AnUnpluggedCardEndsTheWorkerAndReportsItVanished)
{
    struct Case
    {
        const char* pcm;
        DataFlow flow;
    };
    for (const auto& c : { Case { "mixora_render", DataFlow::render }, Case { "mixora_source", DataFlow::capture } })
    {
        SCOPED_TRACE (c.pcm);
        testsupport::NullPcms pcms;
        RampProbe render;
        CaptureProbe capture;
        auto pcm = openPcm (c.pcm, c.flow);
        ASSERT_NE (pcm, nullptr);
        std::unique_ptr<KsDevice> device;
        if (c.flow == DataFlow::render)
            device = std::make_unique<KsRenderDevice> (std::move (pcm), &RampProbe::callback, &render);
        else
            device = std::make_unique<KsCaptureDevice> (std::move (pcm), &CaptureProbe::callback, &capture);

        device->restart();
        ASSERT_TRUE (waitUntil ([&] { return device->getBuffersProcessed() >= KsDevice::warmUpBuffers + 4; }));
        EXPECT_FALSE (device->hasVanished());
        pcms.inject (c.pcm, Fault::gone);
        ASSERT_TRUE (waitUntil ([&] { return device->hasVanished(); }));

        const auto processed = device->getBuffersProcessed();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_EQ (device->getBuffersProcessed(), processed) << "the worker has ended";
        EXPECT_EQ (device->getXruns(), 0u);

        device->restart();
        EXPECT_TRUE (device->hasVanished()) << "a card that is gone does not prepare";
        EXPECT_EQ (device->getBuffersProcessed(), 0u);
        device.reset();
    }
}
