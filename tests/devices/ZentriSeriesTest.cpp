/*
 * Checks the attach, refresh, polling, reset and detach of microphone classes that share one
 * parameter protocol, using a scripted device that logs each request. Assigning targetDeviceId
 * sends a pending reset and runs the refresh before it returns, so tests prepare device values and
 * resetPending beforehand. Later local changes are sent immediately, while timer ticks and the
 * results of pollDevice (false) need the message loop. Most checks compare the exact order of the
 * log, which is cleared wherever earlier traffic would get in the way.
 */
#include "UsbMicTestSupport.h"

#include <devices/usb/ZentriSeries.h>

using namespace usbmictest;

namespace
{
// Each entry is parameter, 1 for a read or 0 for a write, then value. Payloads carry a fourth
// byte, so these match log entries whole but payloads as prefixes.
const Bytes keepAlive { 6, 0, 0 }, inputMuteGet { 8, 1, 0 }, reset { 9, 0, 0 };
const Bytes highPassGet { 1, 1, 0 }, enabledGet { 3, 1, 0 }, levelGet { 4, 1, 0 };
} // namespace

TEST (ZentriSeries, PollingMicrophoneKeepsAliveEverySecondAndPollsEveryTick)
{
    MicRig rig (51);
    rig.mic.setValue (4, 33);
    Pettar mic (rig.registry(), 0, 0);
    mic.targetDeviceId = rig.id();
    ASSERT_TRUE (mic.isPolling());
    EXPECT_EQ (mic.levelSetting.level.get(), 33);

    // One input-mute read in the refresh, then one per 500 ms tick: five of them, and the keep-alives
    // of the same span (a loaded machine may wake the timer late).
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] {
        const auto sent = rig.mic.parameterRequests();
        return requestsStartingWith (sent, inputMuteGet).size() >= 5 && requestsStartingWith (sent, keepAlive).size() >= 2;
    }, 15000));
    const auto log = rig.mic.parameterRequests();
    const auto keepAlives = requestsStartingWith (log, keepAlive);
    EXPECT_EQ (log.front().payload, (Bytes { 6, 0, 0, 0 })) << "the keep-alive goes out at attach";
    // Just the lower bound is checked, since a late timer widens a gap; the allowance covers a
    // first send that was itself delayed, which narrows it.
    for (std::size_t i = 1; i < keepAlives.size(); ++i)
        EXPECT_GE (millisecondsBetween (keepAlives[i - 1].time, keepAlives[i].time), 1000 - sendLatencyAllowanceMs);
}

TEST (ZentriSeries, AttachReadsOnceAndAppliesAllOrNothing)
{
    MicRig rig (62);
    rig.mic.setValue (1, 2);
    rig.mic.setValue (3, 1);
    rig.mic.setValue (4, 70);
    rig.mic.setValue (8, 1);
    Hadrel mic (rig.registry(), 0, -1);
    mic.param5Switch.value = true; // as left by an earlier session
    mic.targetDeviceId = rig.id();

    EXPECT_FALSE (mic.isPolling()) << "no timer without polling";
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { inputMuteGet, highPassGet, enabledGet, levelGet }))
        << "no keep-alive; the refresh stores without sending back";
    EXPECT_EQ (static_cast<int> (mic.highPass.get()), 2);
    EXPECT_TRUE (mic.levelSetting.enabled.get());
    EXPECT_EQ (mic.levelSetting.level.get(), 70);
    EXPECT_TRUE (mic.inputMute.get());
    // Parameter 5 does not appear among the reads above, so the refresh clears this switch without
    // asking the device.
    EXPECT_FALSE (mic.param5Switch.get());

    // A refused read in the refresh: nothing of the three settings changes.
    rig.mic.setValue (4, 10);
    rig.mic.setValue (1, 0);
    // Parameter 3 is read between 1 and 4, so a refresh that stored values as they arrived would
    // already have changed the high-pass to 0.
    rig.mic.refuse (3);
    mic.refresh();
    EXPECT_EQ (static_cast<int> (mic.highPass.get()), 2);
    EXPECT_EQ (mic.levelSetting.level.get(), 70);
}

TEST (ZentriSeries, LocalChangesAreSentInOrder)
{
    MicRig rig (51);
    Pettar mic (rig.registry(), 0, -1);
    mic.targetDeviceId = rig.id();
    mic.levelSetting.level.value = 40; // no send: set directly
    rig.clearLog();

    // Enabling sends the stored level first, then the switch: { 4, 0, 40 }, { 3, 0, 1 }. Disabling
    // sends the switch alone.
    mic.levelSetting.enabled = true;
    mic.levelSetting.enabled = false;
    mic.highPass = static_cast<HighPassFiltrable> (1);
    mic.param5Switch = true;
    mic.levelSetting.level = 41;
    EXPECT_EQ (rig.mic.parameterLog(),
               (std::vector<Bytes> { { 4, 0, 40 }, { 3, 0, 1 }, { 3, 0, 0 }, { 1, 0, 1 }, { 5, 0, 1 }, { 4, 0, 41 } }));
}

TEST (ZentriSeries, PendingResetGoesOutOnceBeforeTheRefresh)
{
    MicRig rig (51);
    Pettar mic (rig.registry(), 0, -1);
    // Must be set before the id is assigned, because the attach consumes the flag.
    mic.resetPending = true;
    mic.targetDeviceId = rig.id();
    const auto log = rig.mic.parameterLog();
    ASSERT_FALSE (log.empty());
    EXPECT_EQ (log.front(), reset);
    EXPECT_EQ (std::count (log.begin(), log.end(), reset), 1) << "the reset runs without its own refresh";
    // One high-pass read means one refresh; a reset that ran its own would make it two.
    EXPECT_EQ (std::count (log.begin(), log.end(), highPassGet), 1);
    EXPECT_FALSE (mic.resetPending.get());

    // The settings' reset: parameter 9, then on the acknowledgement a full refresh; refused, nothing more.
    rig.clearLog();
    mic.ostrelFxSettings.reset();
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { reset, inputMuteGet, highPassGet, enabledGet, levelGet }));
    rig.clearLog();
    rig.mic.refuse (9);
    mic.ostrelFxSettings.reset();
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { reset }));
}

TEST (ZentriSeries, OtherProductsAttachNothing)
{
    for (std::uint16_t product : { 52, 59, 63, 74 })
    {
        SCOPED_TRACE (product);
        MicRig rig (product);
        // The last argument 0 makes a matching product poll, so the missing timer below is due to
        // the product number.
        Pettar mic (rig.registry(), 1, 0);
        mic.resetPending = true;
        mic.targetDeviceId = rig.id();
        EXPECT_TRUE (rig.mic.parameterLog().empty()) << "no parameter, no reset";
        EXPECT_FALSE (mic.isPolling());
        EXPECT_FALSE (mic.resetPending.get()) << "cleared on every target change";
        EXPECT_EQ (mic.ostrelFx.targetDeviceId.get(), rig.id()) << "the processing block still hears the id";
    }
}

TEST (ZentriSeries, PollBehindALocalMuteChangeIsDroppedOnce)
{
    MicRig rig (51);
    // With -1 no timer runs, so the two explicit polls are the only ones and the count of dropped
    // readings is exact.
    Pettar mic (rig.registry(), 0, -1);
    mic.targetDeviceId = rig.id();
    ASSERT_FALSE (mic.inputMute.get());

    // The poll reads the device's old value (0) while the user's change is on its way.
    mic.inputMute = true;
    // The mute change has already written 1 to the device, so the old value is put back for the
    // poll to find.
    rig.mic.setValue (8, 0);
    ASSERT_TRUE (mic.pollDevice (false));
    // Gives the poll's result time to be applied; without it the check would pass even if the
    // reading were not dropped.
    testsupport::runMessageLoopFor (50);
    EXPECT_TRUE (mic.inputMute.get()) << "the stale reading is dropped";

    ASSERT_TRUE (mic.pollDevice (false));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! mic.inputMute.get(); }, 1000))
        << "the next reading applies";
    // The one write is the user's mute; sending back the polled 0 would add a second.
    EXPECT_EQ (requestsStartingWith (rig.mic.parameterRequests(), { 8, 0 }).size(), 1u) << "the applied poll is not sent back";
}

TEST (ZentriSeries, DetachStopsTheTimerAndNimselReadsItsBoost)
{
    MicRig rig (58);
    rig.mic.setValue (2, 1);
    Nimsel mic (rig.registry(), 0, 0);
    mic.targetDeviceId = rig.id();
    EXPECT_TRUE (mic.isPolling());
    EXPECT_TRUE (mic.hfBoost.get());
    EXPECT_TRUE (requestsStartingWith (rig.mic.parameterRequests(), inputMuteGet).empty());
    mic.hfBoost = false;
    // The local change has reached the device by the time the assignment returns.
    EXPECT_EQ (rig.mic.getValue (2), 0);

    // An id of -1 detaches the object and stops its timer.
    mic.targetDeviceId = -1;
    EXPECT_FALSE (mic.isPolling());
    rig.clearLog();
    mic.highPass = static_cast<HighPassFiltrable> (2);
    // Looks at the raw written bytes, so a report of any kind would fail this, not just a
    // parameter request.
    EXPECT_TRUE (rig.plugged.device->getWrittenBytes().empty()) << "a detached object sends nothing";
}
