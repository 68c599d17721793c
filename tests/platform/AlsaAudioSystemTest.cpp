/*
 * Checks how sound endpoints are listed, found by key and set to a level, with a SoundFixture
 * standing in for the machine's sound tree and mixers. A key is the node path of a card or of one
 * of its USB interfaces, and the same string that listEndpoints puts in an endpoint is what the
 * lookup and volume calls take. Tests that need the fixture build their own, so a level written in
 * one cannot reach another. The last test leaves the fixture aside and compares the listing with
 * what aplay prints for the real cards.
 */
#include <platform/audio/AudioEndpoints.h>

#include <support/SoundFixture.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace platform::audio;
using testsupport::SoundFixture;

namespace
{
// One expected PCM. The flow and the node are not repeated in each row, because expectedOf adds
// them from its argument and from the card number.
struct Listed
{
    int card, device;
    const char* name;
    int channels;
};

// Keeps the order of the rows, so comparing the result with a listing also fails on a reordered,
// missing or extra endpoint. The row { 3, 3, "HDA Intel PCH, HDMI 0", 8 } becomes card 3, device 3
// with the node of 0000:00:1f.3.
std::vector<AudioEndpointInfo> expectedOf (const SoundFixture& sound, DataFlow flow, std::initializer_list<Listed> rows)
{
    // Cards 5 and 6 have no entry because no endpoint of theirs is expected; a row naming one
    // would make at() throw. Cards 1 and 2 carry the same name and differ only by node, 1-1
    // against 1-10.
    const std::map<int, fs::path> nodes {
        { 0, SoundFixture::usb() / "1-3/1-3:1.2" },  { 1, SoundFixture::usb() / "1-1/1-1:1.0" },
        { 2, SoundFixture::usb() / "1-10/1-10:1.0" }, { 3, "devices/pci0000:00/0000:00:1f.3" },
        { 4, SoundFixture::usb() / "1-5/1-5:1.0" },  { 7, "devices/platform/snd_aloop.0" },
        { 8, "devices/platform/snd_aloop.1" },
    };
    std::vector<AudioEndpointInfo> result;
    for (const auto& r : rows)
        result.push_back ({ r.card, r.device, flow, r.name, sound.node (nodes.at (r.card)), r.channels });
    return result;
}

juce::StringArray toolLines (const juce::StringArray& args)
{
    // A tool that cannot be started gives an empty list, which the caller treats like a machine
    // without cards.
    juce::ChildProcess process;
    if (! process.start (args, juce::ChildProcess::wantStdOut))
        return {};
    // The output is read before the wait: a child blocked on a full pipe would not exit, and the
    // wait would run to its five seconds.
    auto lines = juce::StringArray::fromLines (process.readAllProcessOutput());
    process.waitForProcessToFinish (5000);
    return lines;
}
} // namespace

TEST (AlsaAudioSystem, ListsEveryPcmOfEveryWellFormedCard)
{
    SoundFixture sound;

    // Channels come from the USB stream description, else from the PCM (the fixture's table). Cards 5
    // (a PCM description cut short) and 6 (an oversized stream description) are left out whole.
    EXPECT_EQ (sound.system->listEndpoints (DataFlow::capture),
               expectedOf (sound, DataFlow::capture,
                           { { 0, 0, "HD Webcam C5, USB Audio", 1 },
                             { 1, 0, "TALMIR Wendro v2, USB Audio", 1 },
                             { 2, 0, "TALMIR Wendro v2, USB Audio", 1 },
                             { 3, 0, "HDA Intel PCH, ALC892 Analog", 2 },
                             { 4, 0, "Duo Interface, USB Audio", 2 },
                             { 7, 0, "Mixora Loopback, Loopback PCM", 2 },
                             { 8, 0, "talmir cohera out, Loopback PCM", 2 } }));

    // Card 0 is missing here because the webcam only captures. Card 3 gives one row per PCM, and
    // card 1 has two channels here against one for capture, so the count belongs to the direction
    // and not to the card.
    EXPECT_EQ (sound.system->listEndpoints (DataFlow::render),
               expectedOf (sound, DataFlow::render,
                           { { 1, 0, "TALMIR Wendro v2, USB Audio", 2 },
                             { 2, 0, "TALMIR Wendro v2, USB Audio", 2 },
                             { 3, 0, "HDA Intel PCH, ALC892 Analog", 2 },
                             { 3, 3, "HDA Intel PCH, HDMI 0", 8 },
                             { 4, 0, "Duo Interface, USB Audio", 2 },
                             { 7, 0, "Mixora Loopback, Loopback PCM", 2 },
                             { 8, 0, "talmir cohera out, Loopback PCM", 2 } }));

    // A missing folder must give an empty listing, not an exception.
    AlsaAudioSystem empty (sound.node ("devices").toStdString() + "/no-proc", sound.node ("devices").toStdString(), sound.mixers, nullptr);
    EXPECT_TRUE (empty.listEndpoints (DataFlow::capture).empty());
}

TEST (AudioEndpoints, LookupsByKey)
{
    SoundFixture sound;
    auto& system = *sound.system;
    // The first key is card 4's own node. The second is another interface of the same USB device,
    // 1-5, and is not itself the node of a card. The third is off USB and has two render PCMs.
    const auto interfaceKey = sound.node (SoundFixture::usb() / "1-5/1-5:1.0");
    const auto otherInterface = sound.node (SoundFixture::usb() / "1-5/1-5:1.2");
    const auto codec = sound.node ("devices/pci0000:00/0000:00:1f.3");

    struct Case
    {
        const char* label;
        int value;
        int expected;
    };

    // The calls run while this array is filled, and the loop below only compares. Channel counts
    // accept any interface of the device, whereas captureEndpointExists wants the exact node, its
    // yes or no being held as 1 or 0. The codec has PCMs of 2 and 8 channels, so the answer 2
    // shows that the first one is used.
    const Case cases[] = {
        { "capture channels of the interface", endpointChannelCountByKey (system, interfaceKey, true), 2 },
        { "render channels by another interface of the same device", endpointChannelCountByKey (system, otherInterface, false), 2 },
        { "render channels of the codec: its first PCM", endpointChannelCountByKey (system, codec, false), 2 },
        { "an empty key", endpointChannelCountByKey (system, "", true), 0 },
        { "an unknown key", endpointChannelCountByKey (system, "/sys/devices/none", true), 0 },
        { "the webcam has no render endpoint", endpointChannelCountByKey (system, sound.node (SoundFixture::usb() / "1-3/1-3:1.2"), false), 0 },
        { "capture exists for its exact key", captureEndpointExists (system, interfaceKey), 1 },
        { "capture exists only for the exact key", captureEndpointExists (system, otherInterface), 0 },
        { "capture exists for no empty key", captureEndpointExists (system, ""), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (c.value, c.expected);
    }

    const auto endpoint = findRenderEndpoint (system, interfaceKey);
    ASSERT_TRUE (endpoint.has_value());
    EXPECT_EQ (endpointFriendlyName (*endpoint), "Duo Interface, USB Audio");
    EXPECT_EQ (endpointDeviceInstanceId (*endpoint), interfaceKey);
    EXPECT_EQ (getEndpointChannelCount (*endpoint), 2);
    EXPECT_FALSE (findRenderEndpoint (system, "").has_value()) << "an empty key is no device";
}

TEST (AudioEndpoints, RenderVolumeAndMuteOfTheKeysCard)
{
    SoundFixture sound;
    auto& system = *sound.system;
    const auto key = sound.node (SoundFixture::usb() / "1-5/1-5:1.0");

    float level = 0;
    ASSERT_TRUE (getEndpointVolume (system, key, level));
    EXPECT_FLOAT_EQ (level, -6.0f);

    EXPECT_TRUE (setEndpointVolume (system, key, 0.0f));
    EXPECT_TRUE (unmuteEndpoint (system, key));
    // Levels are stored in hundredths of a decibel, one per channel: the -6.0 read above is -600
    // here, and 0.0 must reach both channels.
    const auto master = sound.mixers.getElement (4, 1);
    EXPECT_EQ (master.playbackLevels, (std::vector<long> { 0, 0 }));
    EXPECT_EQ (master.playbackOn, (std::vector<bool> { true, true }));
    EXPECT_EQ (sound.mixers.getElement (3, 1).playbackLevels, (std::vector<long> { -600, -600 })) << "no other card";

    EXPECT_FALSE (setEndpointVolume (system, "", 0.0f)) << "an empty key unmutes and sets nothing";
    EXPECT_FALSE (unmuteEndpoint (system, ""));
    // Each call has to let go of the mixer it opened, whether it succeeded or not.
    EXPECT_EQ (sound.mixers.getOpenHandles(), 0);
}

TEST (AudioEndpoints, DefaultEndpointsAreNotKeptByAlsa)
{
    SoundFixture sound;
    // An empty key has its own result, distinct from the one for a path that cannot be made the
    // default.
    EXPECT_EQ (setDefaultEndpoint ("", EndpointRole::console), DefaultEndpointResult::noEndpoint);
    EXPECT_EQ (setDefaultEndpoint ("/sys/devices/x", EndpointRole::multimedia), DefaultEndpointResult::unsupported);
    EXPECT_FALSE (getDefaultEndpoint (*sound.system, DataFlow::render, EndpointRole::console).has_value());
}

TEST (AlsaAudioSystem, NamesMatchTheAlsaToolsOnARealCard)
{
    const auto listing = toolLines ({ "aplay", "-l" });
    juce::StringArray expected;
    for (const auto& line : listing)
    {
        // card 0: PCH [HDA Intel PCH], device 0: ALC892 Analog [ALC892 Analog]
        if (! line.startsWith ("card "))
            continue;
        // The sample line gives "HDA Intel PCH" from its first pair of brackets.
        const auto cardName = line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
        // Searching starts after "device " to pass the card's brackets, and ends at the last "]"
        // so that a PCM name with brackets of its own stays whole. The sample line yields "HDA
        // Intel PCH, ALC892 Analog".
        const auto pcmName = line.fromFirstOccurrenceOf ("device ", false, false).fromFirstOccurrenceOf ("[", false, false)
                                 .upToLastOccurrenceOf ("]", false, false);
        expected.add (cardName + ", " + pcmName);
    }
    if (expected.isEmpty())
        GTEST_SKIP() << "no sound card: aplay -l lists none";

    // Built without paths, so it reads the machine's own cards. Names are compared in order, which
    // means both sides must list cards and devices in the same sequence.
    AlsaAudioSystem alsa;
    juce::StringArray names;
    for (const auto& endpoint : alsa.listEndpoints (DataFlow::render))
        names.add (endpoint.name);
    EXPECT_EQ (names, expected);
}
