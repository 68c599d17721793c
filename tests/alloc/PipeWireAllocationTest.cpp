#include "AllocationCounter.h"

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
