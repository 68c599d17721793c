/*
 * Follows a microphone from its HID description to its sound card and on to its capture level. The
 * registry reports a USB interface path, findCaptureEndpoint turns that key into a card, and
 * CaptureVolume opens the card's mixer by number. The lookups run on a fixture folder tree, and
 * the volume tests on a fake mixer that stores hundredths of a decibel while CaptureVolume takes
 * and returns decibels. Only the last test talks to alsa-lib itself, and it asks just for cards
 * that cannot be there.
 */
#include <platform/audio/AlsaMixerSystem.h>
#include <platform/audio/AudioEndpoints.h>
#include <platform/hid/LinuxHidSystem.h>

#include <hid/HidDevices.h>
#include <support/FakeMixerSystem.h>
#include <support/SoundFixture.h>
#include <support/ScriptedHidSystem.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace fs = std::filesystem;
using namespace platform::audio;
using testsupport::FakeMixerElement;
using testsupport::FakeMixerSystem;

namespace
{
const fs::path fixture = fs::path (MIXORA_PLATFORM_FIXTURES) / "soundsys";
const fs::path usb = testsupport::SoundFixture::usb();

juce::String node (const fs::path& p)
{
    // canonical() resolves symbolic links, giving the form that card nodes are compared in, and
    // throws when the path does not exist. A key for a missing path therefore has to be put
    // together by hand, as one case below does.
    return juce::String (fs::canonical (fixture / p).string());
}

// Builds a new fixture for each lookup, so no case depends on an earlier one. The result is the
// card number alone, or nullopt when the key finds no capture endpoint.
std::optional<int> cardFor (const juce::String& key)
{
    testsupport::SoundFixture sound;
    const auto endpoint = findCaptureEndpoint (*sound.system, key);
    return endpoint ? std::optional<int> (endpoint->card) : std::nullopt;
}
} // namespace

TEST (SoundCardTree, ListsCardsInNumberOrderWithTheirCanonicalNodes)
{
    // Cards 5 and 6 are listed here although they yield no endpoints: this level looks at the
    // nodes and not at the PCM or stream descriptions.
    const std::vector<SoundCard> expected {
        { 0, node (usb / "1-3/1-3:1.2") },
        { 1, node (usb / "1-1/1-1:1.0") },
        { 2, node (usb / "1-10/1-10:1.0") },
        { 3, node ("devices/pci0000:00/0000:00:1f.3") },
        { 4, node (usb / "1-5/1-5:1.0") },
        { 5, node (usb / "1-6/1-6:1.0") },
        { 6, node (usb / "1-7/1-7:1.0") },
        { 7, node ("devices/platform/snd_aloop.0") },
        { 8, node ("devices/platform/snd_aloop.1") },
    };
    EXPECT_EQ (SoundCardTree (fixture).listCards(), expected) << "control nodes and a dangling card are left out";
    EXPECT_TRUE (SoundCardTree (fixture / "nothing-here").listCards().empty());
}

TEST (FindCaptureEndpoint, EachMicrophoneFindsItsOwnCardFromWhatTheHidLayerReports)
{
    // The tree's hidraw nodes cannot be opened: scripted devices stand in for them as it lists them.
    testsupport::ScriptedHidSystem hidSystem;
    // Plugged in before the registry is built, so the devices are already there when it is asked
    // for its ids.
    hidSystem.plugAsListed (platform::hid::LinuxHidSystem (fixture, fixture / "no-dev").enumerate());
    HidDevices registry (hidSystem);

    // Keyed by serial number, so the order in which the registry gives its ids does not matter.
    std::map<juce::String, std::optional<int>> found;
    for (int id : registry.getDeviceIds())
    {
        const auto info = registry.getDeviceInfo (id);
        ASSERT_TRUE (info.has_value());
        found[info->serialNumber] = cardFor (info->usbInterfaceId);
    }

    // The whole map is compared: a further device, or a microphone without a card, fails the test
    // as much as a wrong card does.
    const std::map<juce::String, std::optional<int>> expected { { "MIC-A", 1 }, { "MIC-B", 2 } };
    EXPECT_EQ (found, expected);
}

TEST (FindCaptureEndpoint, KeysAndWhatTheyFind)
{
    struct Case
    {
        const char* label;
        juce::String key;
        std::optional<int> card;
    };

    // A key matches by USB device and not by text: 1-1:1.3 finds the card at 1-1:1.0, but 1-10
    // must not be taken for 1-1 because it begins the same way. Nor does a folder above several
    // devices pick one of them, so the USB root and "/" find nothing.
    const Case cases[] = {
        { "the audio control interface", node (usb / "1-1/1-1:1.0"), 1 },
        { "another interface of the same device", node (usb / "1-1/1-1:1.3"), 1 },
        { "the USB device itself", node (usb / "1-1"), 1 },
        { "a name that only begins like 1-1", node (usb / "1-10/1-10:1.1"), 2 },
        { "the webcam's interface without the card", node (usb / "1-3/1-3:1.0"), 0 },
        { "a card off USB by its own node", node ("devices/pci0000:00/0000:00:1f.3"), 3 },
        { "a card left out for its broken description", node (usb / "1-6/1-6:1.0"), std::nullopt },
        { "a USB node with no card", node (usb), std::nullopt },
        { "empty", "", std::nullopt },
        { "a path that does not exist", node (usb) + "/1-9/1-9:1.0", std::nullopt },
        { "outside the tree", "/", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (cardFor (c.key), c.card);
    }
}

namespace
{
// Put ahead of the microphone in the tests, so that code taking the first element whatever its
// kind would fail, and the microphone sits at index 1.
FakeMixerElement playbackOnly()
{
    FakeMixerElement e;
    e.name = "Speaker";
    e.captureVolume = false;
    return e;
}

// All channels start at level 0. A rawMax of 0 leaves a raw range without steps.
FakeMixerElement mic (int channels, long rawMax = 32)
{
    FakeMixerElement e;
    e.levels.assign (static_cast<size_t> (channels), 0);
    e.rawMax = rawMax;
    return e;
}
} // namespace

TEST (CaptureVolume, TakesTheFirstCaptureElementAndReadsItsRangeAndStep)
{
    FakeMixerSystem mixers;
    auto second = mic (2);
    second.name = "Line";
    // Of the three elements the first has no capture volume and the other two have one, so the
    // search must pass the first and stop at "Mic" without going on to "Line".
    mixers.setCard (1, { playbackOnly(), mic (2), second });

    auto volume = CaptureVolume::open (mixers, 1);
    ASSERT_NE (volume, nullptr);
    EXPECT_EQ (volume->getElementId(), "Mic,0");
    EXPECT_EQ (volume->getChannelCount(), 2);

    float min = 0, max = 0, step = 0;
    ASSERT_TRUE (volume->getRange (0, min, max, step));
    EXPECT_FLOAT_EQ (min, -12.0f);
    EXPECT_FLOAT_EQ (max, 36.0f);
    EXPECT_FLOAT_EQ (step, 1.5f) << "48 dB over 32 raw steps";
    // Channel 0 means the whole element and real channels count from 1, so 2 is the last valid
    // number here.
    EXPECT_TRUE (volume->getRange (2, min, max, step));
    EXPECT_FALSE (volume->getRange (3, min, max, step)) << "no third channel";
}

TEST (CaptureVolume, OpenAndRangeFailures)
{
    FakeMixerSystem mixers;
    mixers.setCard (0, { playbackOnly() });
    mixers.setCard (1, { mic (2) });
    mixers.setCard (2, { mic (2, 0) });

    EXPECT_EQ (CaptureVolume::open (mixers, 0), nullptr) << "no element with a capture volume";
    EXPECT_EQ (CaptureVolume::open (mixers, 5), nullptr) << "no such card";
    // Counted before any volume is kept open, so a handle left over could only come from the
    // failed opens above.
    EXPECT_EQ (mixers.getOpenHandles(), 0) << "a card without a capture element is let go";

    float min = 0, max = 0, step = 0;
    // The element can be opened; only the range fails, since a step would mean dividing by zero
    // raw steps.
    auto empty = CaptureVolume::open (mixers, 2);
    ASSERT_NE (empty, nullptr);
    EXPECT_FALSE (empty->getRange (0, min, max, step)) << "an empty raw range has no step";

    auto volume = CaptureVolume::open (mixers, 1);
    // One range call fails and the next succeeds, so a failure must not be remembered.
    mixers.failRangeCalls (1);
    EXPECT_FALSE (volume->getRange (0, min, max, step));
    EXPECT_TRUE (volume->getRange (0, min, max, step));

    mixers.setOpenFails (true);
    EXPECT_EQ (CaptureVolume::open (mixers, 1), nullptr);
}

TEST (CaptureVolume, ChannelZeroWritesEveryChannelAndChannelNWritesIndexNMinusOne)
{
    FakeMixerSystem mixers;
    mixers.setCard (1, { playbackOnly(), mic (2) });
    auto volume = CaptureVolume::open (mixers, 1);
    ASSERT_NE (volume, nullptr);

    using Write = FakeMixerSystem::Write;
    EXPECT_TRUE (volume->setLevel (0, 6.0f));
    EXPECT_TRUE (volume->setLevel (2, -3.25f));
    EXPECT_FALSE (volume->setLevel (3, 1.0f));
    // A value that is not finite has to be refused before it becomes an integer level, a
    // conversion C++ leaves undefined.
    EXPECT_FALSE (volume->setLevel (1, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (volume->setLevel (1, std::numeric_limits<float>::infinity()));

    // Each write is card, element, channel index and level. Channel 0 at 6.0 dB gives 600 on
    // indexes 0 and 1, channel 2 at -3.25 dB gives -325 on index 1, and the three refused calls
    // leave no trace.
    const std::vector<Write> expected { { 1, 1, 0, 600 }, { 1, 1, 1, 600 }, { 1, 1, 1, -325 } };
    EXPECT_EQ (mixers.getWrites(), expected);

    float level = 0;
    ASSERT_TRUE (volume->getLevel (2, level));
    EXPECT_FLOAT_EQ (level, -3.25f);
    ASSERT_TRUE (volume->getLevel (0, level));
    EXPECT_FLOAT_EQ (level, 6.0f) << "the whole element reads its first channel";
}

TEST (CaptureVolume, AReadTakesInChangesMadeElsewhere)
{
    FakeMixerSystem mixers;
    mixers.setCard (1, { mic (1) });
    auto volume = CaptureVolume::open (mixers, 1);
    ASSERT_NE (volume, nullptr);

    // Changes the mixer behind the open volume's back. A level remembered from opening would still
    // read 0 instead of 12.5.
    mixers.changeLevelElsewhere (1, 0, 0, 1250);
    float level = 0;
    ASSERT_TRUE (volume->getLevel (0, level));
    EXPECT_FLOAT_EQ (level, 12.5f);

    mixers.setReadsFail (true);
    EXPECT_FALSE (volume->getLevel (0, level));
    // A failed read leaves the caller's variable as it was.
    EXPECT_FLOAT_EQ (level, 12.5f);
}

TEST (EndpointSupportsHardwareVolume, ByChannelCount)
{
    struct Case
    {
        bool hardware;
        int channels;
        std::uint8_t channel;
        bool expected;
    };

    // Without hardware volume or without channels nothing is served. With two or more channels, 0
    // and every number up to the count are valid; a mono element is served through channel 0 only,
    // so 1 is refused there.
    const Case cases[] = {
        { true, 0, 0, false }, { true, 1, 0, true },  { true, 1, 1, false }, { true, 2, 0, true },
        { true, 2, 2, true },  { true, 2, 3, false }, { false, 2, 0, false }, { true, 8, 8, true },
    };

    for (const auto& c : cases)
    {
        // The channel is cast because a std::uint8_t would be printed as a character.
        SCOPED_TRACE (::testing::Message() << "hardware " << c.hardware << ", " << c.channels << " channels, channel " << int (c.channel));
        EXPECT_EQ (hardwareVolumeServesChannel (c.hardware, c.channels, c.channel), c.expected);
    }

    EXPECT_FALSE (endpointSupportsHardwareVolume (nullptr, 0));

    FakeMixerSystem mixers;
    mixers.setCard (1, { mic (1) });
    auto mono = CaptureVolume::open (mixers, 1);
    EXPECT_TRUE (endpointSupportsHardwareVolume (mono.get(), 0));
    EXPECT_FALSE (endpointSupportsHardwareVolume (mono.get(), 1));
}

TEST (AlsaMixerSystem, CardsThatDoNotExistFailToOpen)
{
    AlsaMixerSystem alsa;
    EXPECT_EQ (alsa.openCard (-1), nullptr);
    EXPECT_EQ (alsa.openCard (99), nullptr) << "alsa-lib knows no card 99";
    // Card 0 may well exist on a machine with sound, so its failure is expected only where there
    // are no sound devices at all.
    if (! fs::exists ("/dev/snd"))
    {
        EXPECT_EQ (alsa.openCard (0), nullptr);
    }
}
