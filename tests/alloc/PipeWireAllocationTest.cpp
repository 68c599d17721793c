#include "AllocationCounter.h"

#include <engine/KsCaptureDevice.h>
#include <engine/KsRenderDevice.h>
#include <platform/pipewire/PipeWireCards.h>

#include <support/PipeWireRig.h>

#include <gtest/gtest.h>

// A second of the server's process cycles on all eight endpoints, with a program playing into Music
// and another recording Stream: the cycles allocate nothing on the server's real-time thread, where
// the client's callbacks run.
TEST (PipeWireAllocation, ProcessCyclesAllocateNothing)
{
    auto& server = testsupport::PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-pw-alloc", "");
    folder.createDirectory();

    PipeWireRig rig;
    ASSERT_EQ (rig.opened, 8);
    rig.tap.setTone (440.0, 0.25f);
    ASSERT_TRUE (eventually ([&] { return rig.tap.calls (1) > 10 && rig.tap.calls (4) > 10; }));

    const auto tone = makeTone (folder, 1000.0, 0.5f, 3.0);
    const auto player = server.spawn ({ "pw-play", "--target", "talmir_cohera_music", tone.getFullPathName() });
    const auto recorder = server.spawn ({ "pw-record", "--target", "talmir_cohera_stream", folder.getChildFile ("out.wav").getFullPathName() });
    std::this_thread::sleep_for (std::chrono::milliseconds (500));

    const auto cyclesBefore = rig.tap.calls (4) + rig.tap.calls (1);
    rig.tap.armProbe (&allocationcounter::onThisThread);
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto rise = rig.tap.probeRise();
    const auto cycles = rig.tap.calls (4) + rig.tap.calls (1) - cyclesBefore;
    rig.tap.armProbe (nullptr);

    testsupport::PrivatePipeWire::finish (recorder);
    testsupport::PrivatePipeWire::finish (player);
    folder.deleteRecursively();

    EXPECT_EQ (rise, 0);
    EXPECT_GT (cycles, 100u); // 10 ms cycles on two endpoints
}

// A second of a card's capture and playback through the server: the process cycles that gather and
// hand out the card's periods, with the devices' callbacks inside them, allocate nothing.
TEST (PipeWireAllocation, CardStreamCyclesAllocateNothing)
{
    auto& server = testsupport::PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();
    const auto source = makeCardStandIn (server, "mixora_alloc_card46_source", "Audio/Source/Virtual", 46);
    const auto sink = makeCardStandIn (server, "mixora_alloc_card46_sink", "Audio/Sink", 46);
    ASSERT_GE (source, 0);
    ASSERT_GE (sink, 0);

    {
        auto streams = std::make_shared<platform::audio::PipeWireConnection>();
        auto control = std::make_shared<platform::audio::PipeWireConnection>();
        platform::audio::PipeWireCards cards (streams, control);
        platform::audio::AudioEndpointInfo e;
        e.card = 46;
        e.device = 0;
        e.flow = platform::audio::DataFlow::capture;
        auto capturePcm = cards.open (e, 48000, 2, 240);
        e.flow = platform::audio::DataFlow::render;
        auto renderPcm = cards.open (e, 48000, 2, 240);
        ASSERT_NE (capturePcm.stream, nullptr) << capturePcm.error;
        ASSERT_NE (renderPcm.stream, nullptr) << renderPcm.error;

        ThreadAllocations capture, render;
        KsCaptureDevice captureDevice (std::move (capturePcm.stream), &ThreadAllocations::callback, &capture);
        KsRenderDevice renderDevice (std::move (renderPcm.stream), &ThreadAllocations::callback, &render);
        captureDevice.restart();
        renderDevice.restart();
        ASSERT_TRUE (eventually ([&] { return capture.calls.load() > 20 && render.calls.load() > 20; }));
        const auto before = capture.calls.load() + render.calls.load();
        std::this_thread::sleep_for (std::chrono::seconds (1));
        captureDevice.stop();
        renderDevice.stop();
        // While the streams are linked: a node removed once idle can crash the session manager.
        removeCardStandIn (server, source);
        removeCardStandIn (server, sink);

        EXPECT_GT (capture.calls.load() + render.calls.load() - before, 100) << "a second of 5 ms periods on two devices";
        for (const auto* probe : { &render, &capture })
        {
            SCOPED_TRACE (probe == &render ? "render" : "capture");
            EXPECT_EQ (probe->latest.load() - probe->afterWarmUp.load(), 0);
        }
    }
}
