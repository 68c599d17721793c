/*
 * Exercises three USB microphone classes against a scripted microphone that records status
 * requests and parameter requests separately. Setting targetDeviceId attaches: the object
 * refreshes its properties from the scripted values and, depending on class, product and
 * constructor arguments, starts polling. Poll results reach the properties through the message
 * loop, so a test must run that loop before it can see them. Most checks compare the recorded
 * requests exactly, including their order.
 */
#include "UsbMicTestSupport.h"

#include <devices/usb/LornicMini.h>
#include <devices/usb/LornicPlus.h>
#include <devices/usb/Ombril.h>

using namespace usbmictest;

namespace
{
// Pads a request to its nine bytes with zeros, so that tests spell out only the bytes that matter:
// { 0x4C, 1 } stands for 4C 01 and seven zeros. More than nine bytes would be cut off.
Bytes statusBytes (std::initializer_list<std::uint8_t> head)
{
    Bytes b (head);
    b.resize (9, 0);
    return b;
}

// Keeps the payloads and drops the times, so that whole logs can be compared at once.
std::vector<Bytes> statusLog (const MicRig& rig)
{
    std::vector<Bytes> out;
    for (const auto& r : rig.mic.statusRequests())
        out.push_back (r.payload);
    return out;
}
} // namespace

TEST (LornicMini, LevelControlIsStatusCommandsOnReportTwo)
{
    MicRig rig (21);
    rig.mic.setStatusValue ('D', 1);
    rig.mic.setValue (1, 2);
    LornicMini mic (rig.registry(), 0, -1);
    // Starts out true so that the false found after attaching proves that attaching resets it.
    mic.identify.value = true;
    mic.targetDeviceId = rig.id();
    EXPECT_FALSE (mic.isPolling());
    EXPECT_TRUE (mic.levelSetting.enabled.get());
    EXPECT_EQ (mic.levelSetting.level.get(), 91);
    EXPECT_EQ (static_cast<int> (mic.highPass.get()), 2);
    EXPECT_FALSE (mic.identify.get());
    EXPECT_EQ (statusLog (rig), (std::vector<Bytes> { statusBytes ({ 0x44, 0 }) })) << "the refresh's query only";

    // Set to false ahead of clearing the log, so the assignment of true below is a real change and
    // only its packets are recorded.
    mic.levelSetting.enabled.value = false;
    rig.clearLog();
    mic.levelSetting.enabled = true;
    mic.levelSetting.enabled = false;
    mic.identify = true;
    // Enabling sends the level, 91, before the switch itself; disabling sends the switch alone. On
    // command 0x44 the second byte tells the earlier query (0) from a write (1).
    EXPECT_EQ (statusLog (rig), (std::vector<Bytes> { statusBytes ({ 0x4D, 91 }), statusBytes ({ 0x44, 1, 1, 1 }),
                                                     statusBytes ({ 0x44, 1, 0, 0 }), statusBytes ({ 0x4C, 1 }) }));
    EXPECT_TRUE (rig.mic.parameterLog().empty());
}

TEST (LornicMini, OtherProductGetsNoStatusCommand)
{
    // The last argument, 0, makes product 21 poll, but on product 53 it has no such effect: not
    // even attaching writes anything.
    MicRig rig (53);
    LornicMini mic (rig.registry(), 0, 0);
    mic.targetDeviceId = rig.id();
    EXPECT_FALSE (mic.isPolling());
    EXPECT_FALSE (mic.sendLevel (10));
    mic.identify = true;
    EXPECT_TRUE (rig.plugged.device->getWrittenBytes().empty());
}

TEST (LornicMini, PollingKeepsAliveAndDropsTheReadingBehindALocalMute)
{
    MicRig rig (21);
    LornicMini mic (rig.registry(), 0, 0);
    mic.targetDeviceId = rig.id();
    ASSERT_TRUE (mic.isPolling());
    const auto statusAtAttach = statusLog (rig).size();
    EXPECT_EQ (statusAtAttach, 2u) << "keep-alive query, then the refresh's";

    // The change is made on the device side, so only a poll can bring it into the property.
    rig.mic.setValue (8, 1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return mic.inputMute.get(); }, 2000));
    EXPECT_GT (statusLog (rig).size(), statusAtAttach) << "each tick keeps alive";
}

TEST (Ombril, PollsItsFlagOnReportTwoAndAFailedQueryClearsIt)
{
    MicRig rig (84);
    rig.mic.setValue (1, 1);
    rig.mic.setStatusValue (78, 1);
    Ombril mic (rig.registry(), 0);
    mic.targetDeviceId = rig.id();
    EXPECT_TRUE (mic.enhancers.active.get());
    EXPECT_TRUE (mic.isPolling());
    EXPECT_EQ (static_cast<int> (mic.highPass.get()), 1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return mic.param78Flag.get(); }, 2000));

    testsupport::runMessageLoopFor (350);
    const auto queries = rig.mic.statusRequests();
    // At intervals of about 100 ms this wait leaves room for three queries, so the loop below has
    // gaps to measure.
    ASSERT_GE (queries.size(), 3u);
    for (std::size_t i = 0; i < queries.size(); ++i)
    {
        EXPECT_EQ (queries[i].payload, statusBytes ({ 78, 1 }));
        if (i > 0)
        {
            // Set slightly below 100 ms to tolerate rounding in the timer; there is no upper bound
            // because ticks may be late.
            EXPECT_GE (millisecondsBetween (queries[i - 1].time, queries[i].time), 95);
        }
    }
    EXPECT_EQ (rig.plugged.device->getWrittenReports()[0].bytes.size(), 65u);

    // A refused query must clear the flag, not leave the last good reading of 1 standing.
    rig.mic.refuse (78);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! mic.param78Flag.get(); }, 2000));

    mic.targetDeviceId = -1;
    EXPECT_FALSE (mic.enhancers.active.get());
    EXPECT_FALSE (mic.isPolling());
}

TEST (LornicPlus, ReadOnlyLevelAndTheTrigger)
{
    MicRig rig (53);
    rig.mic.setValue (4, 60);
    LornicPlus mic (rig.registry(), 0, -1, false);
    mic.hfBoost.value = true;
    mic.targetDeviceId = rig.id();
    EXPECT_EQ (mic.levelSetting.level.get(), 60);
    EXPECT_FALSE (mic.hfBoost.get());
    rig.clearLog();

    mic.levelSetting.enabled = true;
    mic.levelSetting.level = 12;
    mic.param10Trigger();
    // Switching the level on sends { 3, 0, 1 } and the trigger sends { 10, 0, 0 }. The level of 12
    // leaves no packet, because this object was built with false as its last argument.
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { { 3, 0, 1 }, { 10, 0, 0 } }));
}

TEST (LornicPlus, PolledLevelIsWrittenBackOnceWhenWritable)
{
    MicRig rig (53);
    LornicPlus mic (rig.registry(), 0, 0, true);
    mic.targetDeviceId = rig.id();
    rig.mic.setValue (4, 77);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return mic.levelSetting.level.get() == 77; }, 2000));
    // Several more ticks pass here, so a level written back on each of them would be counted more
    // than once.
    testsupport::runMessageLoopFor (300);
    EXPECT_EQ (requestsStartingWith (rig.mic.parameterRequests(), { 4, 0, 77 }).size(), 1u);
    EXPECT_FALSE (requestsStartingWith (rig.mic.parameterRequests(), { 6, 0, 0 }).empty()) << "kept alive every tick";
}

// A tick's posted task must find the object gone and do nothing.
TEST (UsbMicrophoneLifetime, DestroyedRightAfterATick)
{
    for (int model : { 0, 1 })
    {
        SCOPED_TRACE (model);
        MicRig rig (model == 0 ? 84 : 53);
        std::unique_ptr<UsbMicrophone> mic;
        if (model == 0)
            mic = std::make_unique<Ombril> (rig.registry(), 0);
        else
            mic = std::make_unique<LornicPlus> (rig.registry(), 0, 0, true);
        mic->targetDeviceId = rig.id();
        const auto before = rig.plugged.device->getWrittenBytes().size();
        // Two further writes show that a tick is under way before the object is destroyed.
        ASSERT_TRUE (rig.plugged.device->waitForWrites (before + 2, 2000));
        // Sleeping does not run the message loop, so the posted result is still waiting when the
        // object goes. The loop run after the reset is what finally delivers it.
        std::this_thread::sleep_for (std::chrono::milliseconds (20)); // the tick posts its result
        mic.reset();
        testsupport::runMessageLoopFor (150);
    }
}
