/*
 * Streams through a render and a capture device for a second, with a ThreadAllocations probe as
 * the callback of each. The allocation counter is thread-local, so the probe reads it on the
 * thread that calls it and passes the values on through atomics. The test compares the two stored
 * readings once both devices are stopped.
 */
#include "AllocationCounter.h"

#include <engine/KsCaptureDevice.h>
#include <engine/KsRenderDevice.h>
#include <platform/audio/AlsaPcm.h>

#include <support/NullPcms.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using platform::audio::AlsaPcm;
using platform::audio::DataFlow;

// A second of streaming on a paced render card and an unpaced file capture: neither worker thread
// allocates once it runs.
TEST (KsDeviceAllocation, WorkersAllocateNothingWhileStreaming)
{
    testsupport::NullPcms pcms;
    pcms.file ("in.raw").replaceWithData (std::vector<char> (48000 * 2 * 3).data(), 48000 * 2 * 3);

    std::string error;
    auto renderPcm = AlsaPcm::open ("mixora_render", DataFlow::render, 48000, 2, 240, error);
    ASSERT_NE (renderPcm, nullptr) << error;
    auto capturePcm = AlsaPcm::open ("mixora_capture", DataFlow::capture, 48000, 2, 240, error);
    ASSERT_NE (capturePcm, nullptr) << error;

    // The devices are given raw pointers to these probes, so the probes are declared first and
    // outlive them.
    ThreadAllocations render, capture;
    KsRenderDevice renderDevice (std::move (renderPcm), &ThreadAllocations::callback, &render);
    KsCaptureDevice captureDevice (std::move (capturePcm), &ThreadAllocations::callback, &capture);
    renderDevice.restart();
    captureDevice.restart();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    renderDevice.stop();
    captureDevice.stop();

    for (const auto* probe : { &render, &capture })
    {
        SCOPED_TRACE (probe == &render ? "render" : "capture");
        // At 240 frames a buffer lasts 5 ms, about 200 in a paced second, so 100 leaves room for a
        // slow machine. Without this check a callback that never ran would pass, as both readings
        // would still be -1.
        ASSERT_GE (probe->calls.load(), 100) << "a second of buffers past the warm-up";
        EXPECT_EQ (probe->latest.load() - probe->afterWarmUp.load(), 0);
    }
}
