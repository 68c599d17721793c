/*
 * Drives Ubrix against a scripted microphone and compares the parameter requests it writes with
 * the values it takes over. Assigning targetDeviceId attaches the object and reads the parameters
 * at once, so a test prepares the microphone before that line. A log entry is the parameter, then
 * 1 for a read or 0 for a set, then the value.
 */
#include "UsbMicTestSupport.h"

#include <devices/usb/Ubrix.h>

using namespace usbmictest;

namespace
{
// Parameters travel on report 10 and processing on report 6 here, in place of MicRig's defaults 8
// and 4.
struct UbrixRig : MicRig
{
    UbrixRig() : MicRig (35, 10, 6) {}
};
} // namespace

TEST (Ubrix, AttachRefreshesThenTheFirstTickKeepsAlive)
{
    UbrixRig rig;
    rig.mic.setValue (0, 1);
    rig.mic.setValue (2, 90);
    rig.mic.setValue (5, 1);
    rig.mic.setValue (4, 2);
    Ubrix dev (rig.registry(), 0, 0);
    dev.targetDeviceId = rig.id();
    ASSERT_TRUE (dev.isPolling());
    EXPECT_EQ (static_cast<int> (dev.channelMode.get()), 1);
    EXPECT_EQ (dev.levelSetting.level.get(), 90);
    EXPECT_TRUE (dev.levelSetting2.enabled.get());
    EXPECT_EQ (static_cast<int> (dev.highPass2.get()), 2);

    ASSERT_TRUE (rig.plugged.device->waitForWrites (8, 1000));
    const auto log = rig.mic.parameterLog();
    // Only the first eight entries are compared, since the timer may have written more by the time
    // the log is copied.
    EXPECT_EQ (std::vector<Bytes> (log.begin(), log.begin() + 8),
               (std::vector<Bytes> { { 0, 1, 0 }, { 1, 1, 0 }, { 2, 1, 0 }, { 5, 1, 0 }, { 6, 1, 0 }, { 3, 1, 0 }, { 4, 1, 0 }, { 7, 0, 0 } }))
        << "seven reads, nothing sent back, then the keep-alive at the first tick";
    EXPECT_EQ (rig.plugged.device->getWrittenBytes()[0][0], 10) << "on report 10";
}

TEST (Ubrix, LevelChangesWithinATickCollapseAndEveryByteIsSent)
{
    UbrixRig rig;
    // With -1 as the last argument no keep-alive is written, which lets the log be compared as a
    // whole.
    Ubrix dev (rig.registry(), 0, -1);
    dev.targetDeviceId = rig.id();
    rig.clearLog();

    // The message loop does not run between these assignments, so only the last value, 30, is left
    // to send.
    dev.levelSetting.level = 10;
    dev.levelSetting.level = 20;
    dev.levelSetting.level = 30;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rig.mic.getValue (2) == 30; }, 1000));
    // The extra time would let a second set or a keep-alive show up before the exact comparison.
    testsupport::runMessageLoopFor (120);
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { { 2, 0, 30 } })) << "one set, no keep-alive with pollMode -1";

    rig.clearLog();
    dev.levelSetting2.level = 255;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rig.mic.getValue (6) == 255; }, 1000))
        << "255 is a level like any other";
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { { 6, 0, 255 } }));
}

TEST (Ubrix, SingleInputModeSwitchesTheSecondInputThroughItsHandler)
{
    UbrixRig rig;
    rig.mic.setValue (5, 1);
    rig.mic.setValue (6, 44);
    Ubrix dev (rig.registry(), 0, -1);
    dev.targetDeviceId = rig.id();
    ASSERT_TRUE (dev.levelSetting2.enabled.get());
    rig.clearLog();

    dev.channelMode = Ubrix::singleInputMode;
    // The log is read without running the message loop: both sets are written during the
    // assignment, the mode first and then the switch of the second input.
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { { 0, 0, 2 }, { 5, 0, 0 } }));
    rig.clearLog();
    dev.channelMode = Ubrix::ChannelModeType { 0 };
    // Leaving single-input mode sends the level 44, read at attach, before the second input is
    // switched on again.
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { { 0, 0, 0 }, { 6, 0, 44 }, { 5, 0, 1 } }));
}

TEST (Ubrix, LateAcknowledgementIsAFailedSet)
{
    UbrixRig rig;
    Ubrix dev (rig.registry(), 0, -1);
    dev.targetDeviceId = rig.id();
    // The acknowledgement comes after the set has stopped waiting, so the call must report
    // failure.
    rig.mic.setReplyDelayMs (300);
    EXPECT_FALSE (dev.setParameter (3, 1));
    rig.mic.setReplyDelayMs (0);
    testsupport::runMessageLoopFor (100); // the late reply arrives and is left behind
    EXPECT_TRUE (dev.setParameter (3, 1));
}

TEST (Ubrix, OtherProductLeavesItDetachedWhileTheBlocksHearTheId)
{
    // Product 26 is not the one this class attaches to, yet its effect blocks still receive the
    // id.
    MicRig rig (26);
    Ubrix dev (rig.registry(), 1, 0);
    dev.targetDeviceId = rig.id();
    EXPECT_FALSE (dev.isPolling());
    EXPECT_EQ (dev.ostrelFx.targetDeviceId.get(), rig.id());
    EXPECT_EQ (dev.ostrelFx2.targetDeviceId.get(), rig.id());
    EXPECT_TRUE (rig.mic.parameterLog().empty());
    dev.highPass = static_cast<HighPassFiltrable> (1);
    EXPECT_TRUE (rig.mic.parameterLog().empty());
}
