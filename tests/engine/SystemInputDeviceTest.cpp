/*
 * Checks how SystemInputDevice follows a capture device by name: whether it is available, which
 * mixer level belongs to the chosen channel, and when it takes and releases a card's mixer.
 * SoundFixture supplies the cards; a test sets the device name and then reads the properties the
 * device publishes. Levels on the card are in hundredths of a decibel and in the device in
 * decibels, so 450 is read as 4.5.
 */
#include <engine/SystemInputDevice.h>

#include <support/MessageLoop.h>
#include <support/SoundFixture.h>

#include <gtest/gtest.h>

using testsupport::SoundFixture;

namespace
{
class SystemInputDeviceTest : public ::testing::Test
{
protected:
    std::unique_ptr<SystemInputDevice> make (std::uint8_t channel = 0)
    {
        auto device = std::make_unique<SystemInputDevice> (SystemInputDevice::systemEndpoints (*sound.system));
        // The channel is set before the caller gives a name, so the mixer opened for that name is
        // matched to it from the start.
        device->channel.set (channel);
        return device;
    }

    /** Card 3, the codec: two capture channels. */
    juce::String codec() const { return sound.node ("devices/pci0000:00/0000:00:1f.3"); }
    /** Card 0, the webcam: one capture channel. */
    juce::String webcam() const { return sound.node (SoundFixture::usb() / "1-3/1-3:1.2"); }

    // A fixture member, so it outlives the devices, which are locals of the test bodies and are
    // built on its system.
    SoundFixture sound;
};
} // namespace

TEST_F (SystemInputDeviceTest, ChannelsNamesAndWhatEachGives)
{
    struct Case
    {
        const char* label;
        bool stereo;
        std::uint8_t channel;
        bool volume;
        float level; // read from the card when there is a volume
    };

    // The stereo card has levels 100 and 200: the master reads the first (1.0 dB), channel 2 the
    // second (2.0 dB), and channel 3 finds none, so it has no volume. On the mono card the master
    // has a volume but channel 1 does not.
    const Case cases[] = {
        { "stereo, master", true, 0, true, 1.0f },   { "stereo, channel 2", true, 2, true, 2.0f },
        { "stereo, channel 3", true, 3, false, 0.0f }, { "mono, master", false, 0, true, 3.0f },
        { "mono, channel 1", false, 1, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A level read goes back to the card once: every case starts from the same levels.
        testsupport::FakeMixerElement stereo, mono;
        stereo.levels = { 100, 200 };
        mono.levels = { 300 };
        sound.mixers.setCard (3, { stereo });
        sound.mixers.setCard (0, { mono });

        auto device = make (c.channel);
        device->deviceName.set (c.stereo ? codec() : webcam());

        EXPECT_TRUE (device->available.get());
        EXPECT_TRUE (device->isTimerRunning());
        EXPECT_EQ (device->hasVolumeControl.get(), c.volume);
        EXPECT_EQ (device->levelStepDb.get(), c.volume ? 1.5f : 0.0f) << "a failed open reads step 0";
        EXPECT_EQ (device->maxLevelDb.get(), c.volume ? 36.0f : 0.0f);
        EXPECT_EQ (device->levelDb.get(), c.level);
        EXPECT_TRUE (device->isReady()) << "held without a volume for the channel, too";
    }
}

TEST_F (SystemInputDeviceTest, SameNameNothingOtherNameClosesFirstEmptyNameStops)
{
    auto device = make (2);
    device->deviceName.set (codec());
    ASSERT_TRUE (device->hasVolumeControl.get());
    EXPECT_EQ (sound.mixers.getOpenHandles(), 1);

    int changes = 0;
    // Connected once the codec is open, so it counts only what setting the same name again causes.
    sigslot::scoped_connection counting = device->hasVolumeControl.changed.connect ([&] (bool) { ++changes; });
    device->deviceName.set (codec());
    EXPECT_EQ (changes, 0);

    device->levelDb.set (-3.0f);
    EXPECT_EQ (sound.mixers.getLevel (3, 0, 1), -300) << "channel 2 writes index 1";

    device->deviceName.set (webcam());
    EXPECT_EQ (sound.mixers.getOpenHandles(), 1) << "the codec's mixer was let go first";
    EXPECT_FALSE (device->hasVolumeControl.get()) << "the webcam has no second channel";

    device->deviceName.set ("");
    EXPECT_FALSE (device->isTimerRunning());
    EXPECT_FALSE (device->available.get());
    EXPECT_FALSE (device->hasVolumeControl.get());
    EXPECT_EQ (device->minLevelDb.get(), 0.0f);
    EXPECT_EQ (device->maxLevelDb.get(), 0.0f);
    EXPECT_EQ (device->levelDb.get(), -3.0f) << "the level stays";
    EXPECT_EQ (device->levelStepDb.get(), 0.0f) << "the step stays as the failed open left it";
    EXPECT_EQ (sound.mixers.getOpenHandles(), 0);
}

TEST_F (SystemInputDeviceTest, ARangeReadThatFailsOnceGivesVolumeControlATickLater)
{
    sound.mixers.failRangeCalls (1);
    auto device = make();
    device->deviceName.set (codec());
    EXPECT_FALSE (device->hasVolumeControl.get());
    EXPECT_FALSE (device->isReady());

    // Calling the tick directly spares a wait for the timer. The one failure is used up, so this
    // second attempt succeeds.
    device->timerCallback();
    EXPECT_TRUE (device->hasVolumeControl.get());
    EXPECT_EQ (device->levelStepDb.get(), 1.5f);
}

TEST_F (SystemInputDeviceTest, ALevelChangedElsewhereIsReadAndAnAbsentInputIsUnavailable)
{
    auto device = make();
    device->deviceName.set (codec());
    sound.mixers.changeLevelElsewhere (3, 0, 0, 450);
    // The outside change is noticed on a timer tick, which needs a running message loop; 2000 is
    // the limit of the wait, not its length.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return device->levelDb.get() == 4.5f; }, 2000));

    // Presence and volume are looked up separately, so an unavailable input can still report a
    // volume.
    auto missing = make();
    missing->deviceName.set (sound.node (SoundFixture::usb() / "1-5/1-5:1.2"));
    EXPECT_FALSE (missing->available.get()) << "presence asks for the exact key";
    EXPECT_TRUE (missing->hasVolumeControl.get()) << "the volume is found under the same USB device";
}
