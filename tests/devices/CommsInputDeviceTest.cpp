/*
 * Checks how a capture device finds the audio endpoint belonging to a microphone and keeps a level
 * in step with it. Setting a target id looks up the microphone's audio interface, opens its
 * endpoint and starts a timer, whose ticks retry a failed opening or read the level back. This is
 * run over three backings: a scripted endpoint, the system's own access over a captured device
 * tree with fake mixers, and a real USB card where one exists. Some tests call timerCallback
 * themselves to get one tick without waiting; others run the message loop.
 */
#include <devices/CommsInputDevice.h>
#include <hid/HidDevices.h>
#include <platform/audio/AlsaAudioSystem.h>
#include <platform/audio/AudioEndpoints.h>
#include <platform/hid/LinuxHidSystem.h>

#include <support/FakeCaptureEndpoint.h>
#include <support/FakeMixerSystem.h>
#include <support/SoundFixture.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidSystem.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::FakeCaptureEndpoint;
using testsupport::FakeMixerSystem;

namespace
{
constexpr std::uint16_t microphone = 8;

// An empty interface leaves the description with no audio interface, the state NoAudioInterface
// tests; the serial has a default because the scripted tests plug just one microphone.
testsupport::ScriptedHidDevice::Description describeMicrophone (juce::String audioInterface, juce::String serial = "MIC-1")
{
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = microphone;
    d.serialNumber = std::move (serial);
    if (audioInterface.isNotEmpty())
        d.usbDeviceInterfaces = { { audioInterface, 0 } };
    return d;
}

/** A registry with one microphone, and CommsInputDevices over a scripted endpoint. */
class CommsInputDeviceTest : public ::testing::Test
{
protected:
    // The microphone is plugged before the registry is built from the system, and at (0) throws if
    // the registry listed none, so a broken setup stops here.
    explicit CommsInputDeviceTest (juce::String audioInterface = "/sys/devices/usb1/1-1/1-1:1.0")
    {
        system.plug (describeMicrophone (std::move (audioInterface)));
        registry = std::make_unique<HidDevices> (system);
        deviceId = registry->getDeviceIds().at (0);
    }

    // The channel is set before the test gives a target, so the opening already works with it; 0
    // stands for every channel and n for index n - 1.
    std::unique_ptr<CommsInputDevice> make (std::uint8_t channel = 0)
    {
        auto device = std::make_unique<CommsInputDevice> (*registry, FakeCaptureEndpoint::factory (script));
        device->channel.set (channel);
        return device;
    }

    testsupport::ScriptedHidSystem system;
    std::unique_ptr<HidDevices> registry;
    int deviceId = 0;
    // Shared with the endpoints the factory makes, so a test can change their answers or read
    // their writes while the device is attached.
    std::shared_ptr<FakeCaptureEndpoint::Script> script = std::make_shared<FakeCaptureEndpoint::Script>();
};

struct NoAudioInterface : CommsInputDeviceTest
{
    NoAudioInterface() : CommsInputDeviceTest ("") {}
};
} // namespace

TEST_F (CommsInputDeviceTest, AttachReadsTheRangeAndDetachKeepsTheStep)
{
    auto device = make();
    EXPECT_FALSE (device->isTimerRunning());

    device->targetDeviceId.set (deviceId);
    EXPECT_TRUE (device->isTimerRunning());
    EXPECT_TRUE (device->isReady());
    EXPECT_TRUE (device->available.get());
    EXPECT_EQ (device->minLevel.get(), -12.0f);
    EXPECT_EQ (device->maxLevel.get(), 36.0f);
    EXPECT_EQ (device->levelStep.get(), 1.5f);

    device->targetDeviceId.set (-1);
    EXPECT_FALSE (device->isTimerRunning());
    EXPECT_FALSE (device->isReady());
    EXPECT_FALSE (device->available.get());
    EXPECT_EQ (device->minLevel.get(), 0.0f);
    EXPECT_EQ (device->maxLevel.get(), 0.0f);
    // Detaching resets the range to 0 but leaves the step at its last value.
    EXPECT_EQ (device->levelStep.get(), 1.5f);
    EXPECT_FALSE (script->held);

    device->level.set (9.0f);
    device->timerCallback();
    EXPECT_TRUE (script->writes.empty()) << "a detached level reaches nothing";
}

TEST_F (CommsInputDeviceTest, NoEndpointLeavesItUnavailableWhileTheTimerRuns)
{
    script->endpointPresent = false;
    auto device = make();
    device->targetDeviceId.set (deviceId);

    EXPECT_TRUE (device->isTimerRunning());
    EXPECT_FALSE (device->available.get());
    EXPECT_EQ (device->minLevel.get(), 0.0f);
    EXPECT_EQ (device->maxLevel.get(), 0.0f);
    EXPECT_EQ (device->levelStep.get(), 0.0f);

    device->timerCallback();
    EXPECT_EQ (script->searches, 2) << "every tick looks again";

    script->endpointPresent = true;
    device->timerCallback();
    EXPECT_TRUE (device->available.get());
}

TEST_F (CommsInputDeviceTest, ChannelsByEndpoint)
{
    struct Case
    {
        int channels;
        std::uint8_t channel;
        bool available;
        int writtenIndex; // -1 every channel; -2 nothing written
    };

    // With two channels, channel 2 writes index 1 and channel 3 writes nothing. With one channel,
    // channel 1 is unavailable yet its write still lands on index 0; with no channels there is
    // nothing to write to.
    const Case cases[] = {
        { 2, 0, true, -1 }, { 2, 1, true, 0 },  { 2, 2, true, 1 },   { 2, 3, false, -2 },
        { 1, 0, true, -1 }, { 1, 1, false, 0 }, { 0, 0, false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.channels << " channels, channel " << int (c.channel));
        *script = {};
        script->channels = c.channels;
        script->levels.assign (static_cast<size_t> (c.channels), 0.0f);

        auto device = make (c.channel);
        device->targetDeviceId.set (deviceId);
        EXPECT_EQ (device->available.get(), c.available);
        EXPECT_EQ (device->isReady(), script->held) << "without a volume for the channel the endpoint stays held";

        // Writes still reach the endpoint while it is held without a volume for the channel.
        device->level.set (4.5f);
        if (c.writtenIndex == -2 || c.channels == 0)
            EXPECT_TRUE (script->writes.empty());
        else
            EXPECT_EQ (script->writes, (std::vector<std::pair<int, float>> { { c.writtenIndex, 4.5f } }));
    }
}

TEST_F (CommsInputDeviceTest, ALevelChangedElsewhereReachesLevelAndGoesBackOnce)
{
    auto device = make (2);
    device->targetDeviceId.set (deviceId);
    ASSERT_TRUE (device->available.get());

    script->levels[1] = 7.5f;
    // The real timer has to notice the change here. Taking 7.5 into level runs the same path as a
    // user's change, so it is written back to index 1 a single time.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return device->level.get() == 7.5f; }, 2000));
    EXPECT_EQ (script->writes, (std::vector<std::pair<int, float>> { { 1, 7.5f } }));

    script->readsFail = true;
    script->levels[1] = 1.0f;
    device->timerCallback();
    EXPECT_EQ (device->level.get(), 7.5f) << "a failed read leaves the level";

    script->writesFail = true;
    device->level.set (2.0f);
    EXPECT_EQ (device->level.get(), 2.0f) << "a failed write is ignored";
}

TEST_F (CommsInputDeviceTest, ARangeQueryThatFailsOnceIsRetriedOnTheNextTick)
{
    script->rangeFailures = 1;
    auto device = make();
    device->targetDeviceId.set (deviceId);
    EXPECT_FALSE (device->available.get());
    // A range that cannot be read gives the endpoint up as well, so the tick has to open it again
    // and not just repeat the query.
    EXPECT_FALSE (device->isReady());

    device->timerCallback();
    EXPECT_TRUE (device->available.get());
    EXPECT_EQ (device->maxLevel.get(), 36.0f);
}

TEST_F (NoAudioInterface, AnEmptyAudioInterfaceIdOpensNothing)
{
    auto device = make();
    device->targetDeviceId.set (deviceId);
    device->timerCallback();

    EXPECT_FALSE (device->available.get());
    EXPECT_FALSE (device->isReady());
    EXPECT_EQ (script->searches, 0) << "no endpoint is even looked for";
    device->level.set (3.0f);
    EXPECT_TRUE (script->writes.empty());
}

// The system's own endpoint access over a captured sysfs tree (two of the maker's microphones, each
// with its card, and another maker's card first in order) and fake mixers.
namespace
{
const fs::path fixture = fs::path (MIXORA_PLATFORM_FIXTURES) / "soundsys";

class SystemEndpointTest : public ::testing::Test
{
protected:
    SystemEndpointTest()
    {
        // The tree's hidraw nodes cannot be opened: scripted devices stand in for them as it lists them.
        hidSystem.plugAsListed (platform::hid::LinuxHidSystem (fixture, fixture / "no-dev").enumerate());
        registry = std::make_unique<HidDevices> (hidSystem);
        // Keyed by serial number, so the tests don't depend on the order in which the tree lists
        // the microphones.
        for (int id : registry->getDeviceIds())
            ids[registry->getDeviceInfo (id)->serialNumber] = id;
    }

    std::unique_ptr<CommsInputDevice> make()
    {
        return std::make_unique<CommsInputDevice> (*registry, CommsInputDevice::systemEndpoints (*sound.system));
    }

    testsupport::ScriptedHidSystem hidSystem;
    std::unique_ptr<HidDevices> registry;
    testsupport::SoundFixture sound;
    FakeMixerSystem& mixers = sound.mixers;
    std::map<juce::String, int> ids;
};
} // namespace

TEST_F (SystemEndpointTest, EachMicrophoneDrivesItsOwnCard)
{
    ASSERT_EQ (ids.size(), 2u);
    auto a = make(), b = make();
    a->targetDeviceId.set (ids["MIC-A"]);
    b->targetDeviceId.set (ids["MIC-B"]);
    ASSERT_TRUE (a->available.get());
    ASSERT_TRUE (b->available.get());

    // The cards take hundredths of a decibel: 5.0 goes out as 500.
    a->level.set (5.0f);
    b->channel.set (2);
    // Attached again after the channel change, so that the opening is done with channel 2.
    b->targetDeviceId.set (-1);
    b->targetDeviceId.set (ids["MIC-B"]);
    b->level.set (-2.0f);

    using Write = FakeMixerSystem::Write;
    // Device a drives every channel and so writes 500 to channels 0 and 1 of card 1; b, on channel
    // 2, writes -200 to index 1 of card 2.
    EXPECT_EQ (mixers.getWrites(), (std::vector<Write> { { 1, 0, 0, 500 }, { 1, 0, 1, 500 }, { 2, 0, 1, -200 } }));

    mixers.changeLevelElsewhere (1, 0, 0, 1150);
    a->timerCallback();
    EXPECT_EQ (a->level.get(), 11.5f);

    a->targetDeviceId.set (-1);
    b->targetDeviceId.set (-1);
    EXPECT_EQ (mixers.getOpenHandles(), 0);
}

TEST_F (SystemEndpointTest, AFailedRangeLetsGoOfTheCardAndTheNextTickOpensAgain)
{
    mixers.failRangeCalls (1);
    auto device = make();
    device->targetDeviceId.set (ids["MIC-A"]);
    EXPECT_FALSE (device->available.get());
    EXPECT_FALSE (device->isReady());
    // A handle kept after the failure would still count here, and the reopening below would bring
    // the count to 2 instead of 1.
    EXPECT_EQ (mixers.getOpenHandles(), 0);

    device->timerCallback();
    EXPECT_TRUE (device->available.get());
    EXPECT_EQ (mixers.getOpenHandles(), 1);
    EXPECT_EQ (device->levelStep.get(), 1.5f);
}

TEST_F (SystemEndpointTest, ACardThatCannotBeOpenedIsTriedAgain)
{
    mixers.setOpenFails (true);
    auto device = make();
    device->targetDeviceId.set (ids["MIC-B"]);
    EXPECT_FALSE (device->available.get());

    mixers.setOpenFails (false);
    device->timerCallback();
    EXPECT_TRUE (device->available.get());
    EXPECT_TRUE (mixers.getWrites().empty()) << "opening writes nothing";
}

// Only where a USB capture card exists: the level goes to the card and back, checked with amixer.
namespace
{
// Returns an empty string when the tool cannot be started, which callers see as no matching line.
// Output is read to its end before the wait, since a child blocked on a full pipe would not
// finish.
juce::String runTool (const juce::StringArray& args)
{
    juce::ChildProcess process;
    if (! process.start (args))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (5000);
    return output;
}

// Takes the level from the first capture line that shows one, or nothing when no line does. From
// "Capture 20 [50%] [12.00dB] [on]", the text before dB] is cut at its last opening bracket, which
// skips the percentage and leaves 12.00.
std::optional<float> amixerCaptureDb (int card, const juce::String& element)
{
    for (const auto& line : juce::StringArray::fromLines (runTool ({ "amixer", "-c", juce::String (card), "sget", element })))
    {
        const int end = line.indexOf ("dB]");
        if (line.contains ("Capture") && end > 0)
        {
            const int start = line.substring (0, end).lastIndexOfChar ('[');
            if (start >= 0)
                return line.substring (start + 1, end).getFloatValue();
        }
    }
    return std::nullopt;
}
} // namespace

TEST (CommsInputDeviceOnACard, LevelAndTheMixerToolAgree)
{
    const auto listing = juce::StringArray::fromLines (runTool ({ "arecord", "-l" }));
    if (std::none_of (listing.begin(), listing.end(), [] (const juce::String& line) { return line.startsWith ("card "); }))
        GTEST_SKIP() << "no capture device: arecord -l lists no card";

    platform::audio::AlsaAudioSystem alsa;
    std::optional<platform::audio::AudioEndpointInfo> usbCard;
    juce::String element;
    for (const auto& endpoint : alsa.listEndpoints (platform::audio::DataFlow::capture))
    {
        if (alsa.usbDeviceOf (endpoint.key).isEmpty())
            continue;
        // The first USB card with a capture volume is taken; this volume is let go at the end of
        // the block, before the device opens its own.
        if (auto volume = platform::audio::CaptureVolume::open (alsa.getMixers(), endpoint.card))
        {
            usbCard = endpoint;
            element = volume->getElementId();
            break;
        }
    }
    if (! usbCard)
        GTEST_SKIP() << "no USB card with a capture volume";

    testsupport::ScriptedHidSystem system;
    // The scripted microphone claims the real card's key as its audio interface, which leads the
    // device under test to the real card.
    system.plug (describeMicrophone (usbCard->key));
    HidDevices registry (system);
    CommsInputDevice device (registry, CommsInputDevice::systemEndpoints (alsa));
    device.targetDeviceId.set (registry.getDeviceIds().at (0));
    ASSERT_TRUE (device.available.get());

    // Kept so that the user's own level can be put back at the end.
    const float original = device.level.get();
    const float min = device.minLevel.get(), max = device.maxLevel.get(), step = device.levelStep.get();
    // Rounds the middle to a whole number of steps above min, a level the card can hold. With -12,
    // 30 and 4, 21 / 4 = 5.25 becomes 5 steps and the result 8.
    const float middle = min + step * std::round ((max - min) / 2.0f / step);
    // Half a step is the most that rounding to the nearest step can move a level; 0.01 covers the
    // decimals the tool prints.
    const float tolerance = step / 2.0f + 0.01f;

    device.level.set (middle);
    const auto reported = amixerCaptureDb (usbCard->card, element);
    ASSERT_TRUE (reported.has_value());
    EXPECT_NEAR (*reported, middle, tolerance);

    runTool ({ "amixer", "-q", "-c", juce::String (usbCard->card), "sset", element, "100%" });
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return std::abs (device.level.get() - max) < tolerance; }, 2000));

    device.level.set (original);
}
