/*
 * Drives three microphone classes against a scripted USB microphone and checks what they send,
 * store and drop. Each test loads parameter values into the rig and assigns targetDeviceId, which
 * attaches and refreshes before the assignment returns, so the starting values must be in place
 * first. A request payload begins with the parameter number, then 1 for a read or 0 for a write.
 * The message loop has to run for timer ticks to happen.
 */
#include "UsbMicTestSupport.h"

#include <devices/usb/Quarn.h>
#include <devices/usb/Sobrin.h>
#include <devices/usb/ZelbinUsb.h>

using namespace usbmictest;

TEST (ZelbinUsb, HighPassKnowsOnlyOffAndOn)
{
    MicRig rig (74);
    rig.mic.setValue (1, 2);
    rig.mic.setValue (3, 1);
    rig.mic.setValue (4, 50);
    ZelbinUsb mic (rig.registry(), 0, -1);
    mic.targetDeviceId = rig.id();
    EXPECT_TRUE (mic.enhancers.active.get());
    EXPECT_TRUE (mic.isPolling()) << "polls whatever the poll mode";
    EXPECT_EQ (static_cast<int> (mic.highPass.get()), 1);
    EXPECT_TRUE (requestsStartingWith (rig.mic.parameterRequests(), { 6 }).empty()) << "no keep-alive with -1";

    rig.clearLog();
    mic.highPass = static_cast<HighPassFiltrable> (2);
    // The device's 2 was stored as 1 at attach, and a local 2 goes out as 1, though the object
    // itself keeps 2.
    EXPECT_EQ (requestsStartingWith (rig.mic.parameterRequests(), { 1, 0 }).back().payload, (Bytes { 1, 0, 1, 0 }));

    // A refused high-pass read: the level pair is stored, the high-pass and param5Switch are not.
    rig.mic.setValue (3, 0);
    rig.mic.setValue (4, 20);
    rig.mic.setValue (1, 0);
    rig.mic.refuse (1);
    mic.param5Switch.value = true;
    mic.refresh();
    EXPECT_FALSE (mic.levelSetting.enabled.get());
    EXPECT_EQ (mic.levelSetting.level.get(), 20);
    EXPECT_EQ (static_cast<int> (mic.highPass.get()), 2);
    EXPECT_TRUE (mic.param5Switch.get());
}

TEST (Sobrin, KeepsAliveEverySecondAndReadsNothingElse)
{
    MicRig rig (28);
    rig.mic.setValue (0, 1);
    Sobrin mic (rig.registry(), 0, 0);
    mic.targetDeviceId = rig.id();
    EXPECT_TRUE (mic.pad.get());
    const auto atAttach = rig.mic.parameterLog();
    EXPECT_EQ (atAttach, (std::vector<Bytes> { { 6, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 2, 1, 0 }, { 3, 1, 0 }, { 4, 1, 0 } }));

    // The attach's keep-alive and two of the timer's (a loaded machine may wake the timer late).
    ASSERT_TRUE (testsupport::runMessageLoopUntil (
        [&] { return requestsStartingWith (rig.mic.parameterRequests(), { 6, 0, 0 }).size() >= 3; }, 10000));
    const auto log = rig.mic.parameterRequests();
    const auto keepAlives = requestsStartingWith (log, { 6, 0, 0 });
    for (std::size_t i = 1; i < keepAlives.size(); ++i)
        EXPECT_GE (millisecondsBetween (keepAlives[i - 1].time, keepAlives[i].time), Sobrin::tickIntervalMs - sendLatencyAllowanceMs);
    // The attach logged one keep-alive and five reads, so exactly five other requests may remain
    // however long the loop ran.
    EXPECT_EQ (log.size() - keepAlives.size(), atAttach.size() - 1) << "no reads after the refresh";

    // A refused read in the refresh applies nothing.
    rig.mic.setValue (0, 0);
    // Parameter 0 is read before parameter 2, so the new pad value 0 must be held back until the
    // later reads succeed.
    rig.mic.refuse (2);
    mic.param5Switch.value = true;
    mic.refresh();
    EXPECT_TRUE (mic.pad.get());
    EXPECT_TRUE (mic.param5Switch.get());
}

TEST (Quarn, LocalChangeDropsTheNextPollOnly)
{
    MicRig rig (26);
    Quarn mic (rig.registry(), 0, 0);
    mic.targetDeviceId = rig.id();
    ASSERT_TRUE (mic.isPolling());

    // Its own keep-alive raises nothing: a change on the microphone shows after a tick.
    rig.mic.setValue (6, 1);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return mic.param6Switch.get(); }, 2000));

    // Right after a tick's result, so no tick runs in between.
    const auto polls = [&] { return requestsStartingWith (rig.mic.parameterRequests(), { 2, 1 }).size(); };
    const auto seen = polls();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return polls() > seen; }, 2000));
    // A request is logged before its result is applied; these 20 ms let the result land, so the
    // next poll is the one the pad change drops.
    testsupport::runMessageLoopFor (20);

    mic.pad = true;
    rig.mic.setValue (2, 1);
    // With true the outcome can be checked at once, without running the message loop.
    ASSERT_TRUE (mic.pollDevice (true));
    EXPECT_FALSE (mic.hfBoost.get()) << "the poll after the change is dropped whole";
    ASSERT_TRUE (mic.pollDevice (true));
    EXPECT_TRUE (mic.hfBoost.get());
    EXPECT_TRUE (mic.pad.get());
}
