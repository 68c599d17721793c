/*
 * Checks how a device list follows the sound cards of a fake audio system, with no real hardware.
 * Constructing AudioIODevices fills its lists and counts; after that a poll, from the timer or a
 * direct hiResTimerCallback call, posts a task, and the lists change only once the message loop
 * has run it. The tests therefore alternate between changing the fake cards, polling, pumping the
 * loop and reading lists, counts and signal counters. The fixture puts one known maker entry into
 * the global device catalogue and merges the earlier contents back afterwards.
 */
#include <engine/AudioIODevices.h>
#include <firmware/catalogue/DeviceCatalogue.h>

#include <support/FakeAudioSystem.h>
#include <support/MessageLoop.h>
#include <support/SoundFixture.h>

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::SoundFixture;

namespace
{
class AudioIODevicesTest : public ::testing::Test
{
protected:
    AudioIODevicesTest() { mergeSupportedDevices ({ { 8, {}, "TALMIR Wendro v2", {} } }); }
    ~AudioIODevicesTest() override { mergeSupportedDevices (saved); }

    // Members are initialised before the constructor body runs, so this copy holds the catalogue
    // as it was before the test entry was merged in. Filling it in the body after the merge would
    // save the test entry too.
    const std::list<SupportedDevice> saved = deviceCatalogue;
};

// Folds name and channel count into one string, such as "Duo Interface, USB Audio (2)", so a
// single comparison checks order, names and widths and a failure prints readable lists.
juce::StringArray namesOf (const std::vector<AudioEndpointEntry>& entries)
{
    juce::StringArray names;
    for (const auto& e : entries)
        names.add (e.name + " (" + juce::String (e.channels) + ")");
    return names;
}
} // namespace

TEST_F (AudioIODevicesTest, ListsOtherMakersDevicesByChannelsAndName)
{
    SoundFixture sound;
    AudioIODevices devices (*sound.system);

    // The maker's microphones and this program's loopback cards never appear; on render the program's
    // name is matched in any letter case.
    EXPECT_EQ (namesOf (devices.inputDevices),
               (juce::StringArray { "HD Webcam C5, USB Audio (1)", "HDA Intel PCH, ALC892 Analog (2)", "Duo Interface, USB Audio (2)",
                                    "talmir cohera out, Loopback PCM (2)" }));
    EXPECT_EQ (namesOf (devices.outputDevices),
               (juce::StringArray { "HDA Intel PCH, ALC892 Analog (2)", "HDA Intel PCH, HDMI 0 (8)", "Duo Interface, USB Audio (2)" }));
    EXPECT_EQ (devices.inputDeviceCount.get(), 4);
    EXPECT_EQ (devices.outputDeviceCount.get(), 3);
    // Index 2 relies on the order checked above: it is the Duo Interface, whose key must be the
    // node for its USB path.
    EXPECT_EQ (devices.inputDevices[2].key, sound.node (SoundFixture::usb() / "1-5/1-5:1.0"));
}

TEST_F (AudioIODevicesTest, ARemovedCardLeavesAtTheNextPollAndEachCountEmitsOnce)
{
    SoundFixture sound (true);
    AudioIODevices devices (*sound.system);

    int inputChanges = 0, outputChanges = 0;
    // The connections are declared after the counters and the devices, so they disconnect first
    // and no handler can reach a counter that is already gone.
    sigslot::scoped_connection a = devices.inputDeviceCount.changed.connect ([&] (int) { ++inputChanges; });
    sigslot::scoped_connection b = devices.outputDeviceCount.changed.connect ([&] (int) { ++outputChanges; });

    // This card has a capture and a render side, so one removal takes the inputs from 4 to 3 and
    // the outputs from 3 to 2.
    sound.removeCard (4);
    devices.startTimer (AudioIODevices::pollIntervalMs);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return devices.outputDeviceCount.get() == 2; }, 3000));
    testsupport::runMessageLoopFor (1200); // two more polls that change nothing
    devices.stopTimer();

    EXPECT_EQ (devices.inputDeviceCount.get(), 3);
    EXPECT_EQ (inputChanges, 1);
    EXPECT_EQ (outputChanges, 1);
    EXPECT_FALSE (namesOf (devices.inputDevices).contains ("Duo Interface, USB Audio (2)"));
}

TEST_F (AudioIODevicesTest, APollPostedBeforeDestructionFindsNothing)
{
    SoundFixture sound;
    auto devices = std::make_unique<AudioIODevices> (*sound.system);
    devices->hiResTimerCallback(); // posts a task
    // The loop has not run since the post, so the task is still queued when its object is
    // destroyed. Pumping the loop below runs it, and the test passes by getting through that
    // without a crash.
    devices.reset();
    testsupport::runMessageLoopFor (50);
    SUCCEED();
}

// The lists' signals tell a different list from the one before, not a different number of devices;
// a poll that finds what was there says nothing.
TEST_F (AudioIODevicesTest, EachListAnnouncesADifferentListOnceAndAnUnchangedPollNothing)
{
    testsupport::FakeAudioSystem cards;
    // The last two arguments are the capture and render channels, so the start is one input (Line
    // Box) and two outputs (Line Box, Speakers).
    cards.addCard (0, "Line Box", "/sys/devices/usb1/1-1", 2, 2);
    cards.addCard (1, "Speakers", "/sys/devices/usb1/1-2", 0, 2);
    AudioIODevices devices (cards);

    int inputChanges = 0, outputChanges = 0, lastOutputCount = -1;
    sigslot::scoped_connection a = devices.inputDevicesChanged.connect ([&] {
        ++inputChanges;
        // Checked inside the handler because a listener may read the count as soon as the signal
        // arrives; the count must already match the new list.
        EXPECT_EQ (devices.inputDeviceCount.get(), static_cast<int> (devices.inputDevices.size())) << "the counts are in place";
    });
    sigslot::scoped_connection b = devices.devicesChanged.connect ([&] (int n) {
        ++outputChanges;
        lastOutputCount = n;
    });
    // Stands in for one timer tick: the callback only posts its work, and the short pump carries
    // it out before the next expectation.
    const auto poll = [&] {
        devices.hiResTimerCallback();
        testsupport::runMessageLoopFor (50);
    };

    poll();
    EXPECT_EQ (inputChanges, 0) << "nothing changed";
    EXPECT_EQ (outputChanges, 0);

    // Another capture card of the same width in the first one's place: the count stays, the list does not.
    cards.endpoints.erase (cards.endpoints.begin());
    // Only Line Box's capture endpoint was erased, so its render side stays and the output list
    // must remain silent.
    cards.addCard (2, "Desk Interface", "/sys/devices/usb1/1-3", 2, 0);
    poll();
    EXPECT_EQ (inputChanges, 1);
    EXPECT_EQ (devices.inputDeviceCount.get(), 1);
    ASSERT_EQ (devices.inputDevices.size(), 1u);
    EXPECT_EQ (devices.inputDevices[0].name, "Desk Interface, USB Audio");
    EXPECT_EQ (outputChanges, 0);

    // A render card goes.
    cards.endpoints.erase (std::remove_if (cards.endpoints.begin(), cards.endpoints.end(),
                                           [] (const auto& e) { return e.card == 1; }),
                           cards.endpoints.end());
    poll();
    // The second poll finds the same single output, Line Box's, so the counter must stay at 1.
    poll();
    EXPECT_EQ (outputChanges, 1);
    EXPECT_EQ (lastOutputCount, 1);
    EXPECT_EQ (inputChanges, 1);
}
