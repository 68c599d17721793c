#include <engine/AggregateDevice.h>
#include <engine/AudioIODevices.h>
#include <engine/MonitorDeviceType.h>

#include <support/FakeSessionChannels.h>
#include <support/MessageLoop.h>
#include <support/PipeWireRig.h>
#include <support/RecordingMixer.h>
#include <support/SoundFixture.h>
#include <support/TemporaryHome.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using platform::audio::DataFlow;
using testsupport::PrivatePipeWire;

namespace
{
/** The loudest block that reached one mixer input, kept on the clock thread in an atomic. */
struct InputMeter
{
    std::atomic<int> channel { -1 };
    std::atomic<float> loudest { 0.0f };
    std::atomic<int> blocks { 0 };

    void onRender (float* const* inputs, int frames)
    {
        const auto c = channel.load();
        if (c < 0 || inputs[c] == nullptr)
            return;
        double sum = 0.0;
        for (int i = 0; i < frames; ++i)
            sum += static_cast<double> (inputs[c][i]) * inputs[c][i];
        const auto rms = static_cast<float> (std::sqrt (sum / frames));
        if (rms > loudest.load())
            loudest.store (rms);
        blocks.fetch_add (1);
    }
};

/** A maker's microphone in slot 0 whose card the fixture's sound card tree holds, with what an
    aggregate device needs around it; the device streams the card through the server. */
struct MicrophoneRig
{
    MicrophoneRig()
    {
        for (const auto& e : fixture.system->listEndpoints (DataFlow::capture))
            if (e.key.endsWith ("/1-1:1.0"))
            {
                mic.usbInterfaceId = e.key;
                card = e.card;
                break;
            }
        settings.latency.set (ApplicationSettings::LatencyType::low);
        mixer.hook = [this] (float* const* in, float* const*, int n) { meter.onRender (in, n); };
        session.makerDevice (0, 0xa, 2, 1);
        mic.productId = 0x10;
    }

    AggregateDevice::Services services (std::shared_ptr<platform::audio::PipeWireConnection> streams,
                                         std::shared_ptr<platform::audio::PipeWireConnection> control)
    {
        return AggregateDevice::Services {
            params, settings, mixer,
            [this] (int id) { return id == 0xa ? std::optional (mic) : std::nullopt; },
            ioDevices, session, *fixture.system, nullptr,
            // Never a card of the machine running the test: a card the server does not hold fails.
            [] (const platform::audio::AudioEndpointInfo&) { return std::string ("mixora_no_such_pcm"); },
            true, std::make_shared<platform::audio::PipeWireCards> (std::move (streams), std::move (control)) };
    }

    juce::String standInName (const char* side) const { return "mixora_card" + juce::String (card) + "_" + side; }

    /** Plays a 2 s tone into the card's capture stand-in; the loudest block at the slot's input, in dB
        from the tone's left channel. */
    double toneAtSlotInput (const PrivatePipeWire& server, AggregateDevice& device)
    {
        const auto& map = device.getIOMap();
        if (map.count (0) != 1 || map.at (0).inputs.empty())
            return -1000.0;
        meter.loudest.store (0.0f);
        meter.blocks.store (0);
        meter.channel.store (map.at (0).inputs[0]);
        const auto folder = home.getHome().getChildFile ("tones");
        folder.createDirectory();
        const auto tone = makeTone (folder, 1000.0, 0.5f, 2.0);
        EXPECT_EQ (PrivatePipeWire::waitFor (playIntoPorts (server, standInName ("mic"), tone), 30000), 0);
        EXPECT_GT (meter.blocks.load(), 100);
        return 20.0 * std::log10 (std::max (meter.loudest.load(), 1.0e-9f) / (0.5 / std::sqrt (2.0)));
    }

    testsupport::TemporaryHome home;
    testsupport::SoundFixture fixture;
    int card = -1;
    ApplicationSettings settings;
    AudioEngineParams params;
    testsupport::RecordingMixer mixer;
    InputMeter meter;
    testsupport::FakeSessionChannels session;
    AudioIODevices ioDevices { *fixture.system };
    HidDeviceInfo mic;
};

bool bothVanished (AggregateDevice& device)
{
    auto& devices = device.getKsDevices();
    return devices.size() == 2 && devices.getDevice (0)->hasVanished() && devices.getDevice (1)->hasVanished();
}

bool bothRunning (AggregateDevice& device)
{
    auto& devices = device.getKsDevices();
    return devices.size() == 2 && ! devices.getDevice (0)->hasVanished() && ! devices.getDevice (1)->hasVanished();
}
} // namespace

// A maker's microphone whose card the server holds (its node carries the card number of the key that
// the audio device layer found in the sound card tree): the aggregate device streams it through the
// server, and pw-play's tone into the card's capture side reaches the mixer input of its slot.
TEST (AggregateDeviceOnPipeWire, ACardTheServerHoldsReachesItsMixerInput)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();

    MicrophoneRig rig;
    ASSERT_GE (rig.card, 0) << "the maker's microphone on USB port 1-1 in the sound card tree";

    const auto source = makeCardStandIn (server, rig.standInName ("mic"), "Audio/Source/Virtual", rig.card);
    const auto sink = makeCardStandIn (server, rig.standInName ("phones"), "Audio/Sink", rig.card);
    ASSERT_GE (source, 0);
    ASSERT_GE (sink, 0);

    auto streams = std::make_shared<platform::audio::PipeWireConnection>();
    auto control = std::make_shared<platform::audio::PipeWireConnection>();
    ASSERT_TRUE (streams->wasFound());

    {
        AggregateDevice device (rig.services (streams, control));

        const auto& map = device.getIOMap();
        ASSERT_EQ (map.count (0), 1u) << "the slot's card opened";
        EXPECT_EQ (device.getKsDevices().size(), 2u) << "capture and render through the server";
        EXPECT_NEAR (rig.toneAtSlotInput (server, device), 0.0, 0.5) << "the tone's left channel at the slot's mixer input";

        // The card goes while its streams run: the devices vanish. (Removed once idle instead, the
        // session manager's suspend timer of the node can fire after the node is gone and crash it.)
        removeCardStandIn (server, source);
        removeCardStandIn (server, sink);
        EXPECT_TRUE (eventually ([&] { return bothVanished (device); }));
    }
}

// The server restarts while the card streams through it: its devices vanish with the server, and once
// the connection is back the device set is rebuilt on its own, so the card's tone reaches the slot
// again with no other change to make it.
TEST (AggregateDeviceOnPipeWire, ACardThroughTheServerComesBackAfterARestart)
{
    PrivatePipeWire server; // of its own: the shared server keeps running for the others
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();

    MicrophoneRig rig;
    ASSERT_GE (rig.card, 0);
    ASSERT_GE (makeCardStandIn (server, rig.standInName ("mic"), "Audio/Source/Virtual", rig.card), 0);
    ASSERT_GE (makeCardStandIn (server, rig.standInName ("phones"), "Audio/Sink", rig.card), 0);

    // The restarted server makes the same card nodes itself at start, as it would for a real card.
    const auto fragment = server.getRuntimeFolder().getSiblingFile ("config").getChildFile ("pipewire/pipewire.conf.d/mixora-card.conf");
    ASSERT_TRUE (fragment.getParentDirectory().createDirectory());
    juce::String objects ("context.objects = [\n");
    for (const auto& [side, mediaClass] : { std::pair { "mic", "Audio/Source/Virtual" }, std::pair { "phones", "Audio/Sink" } })
        objects << "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = " << rig.standInName (side)
                << " media.class = " << mediaClass << " audio.rate = 48000 audio.position = [ FL FR ] api.alsa.card = "
                << rig.card << " } }\n";
    ASSERT_TRUE (fragment.replaceWithText (objects + "]\n"));

    auto streams = std::make_shared<platform::audio::PipeWireConnection>();
    auto control = std::make_shared<platform::audio::PipeWireConnection>();
    ASSERT_TRUE (streams->wasFound());

    {
        AggregateDevice device (rig.services (streams, control));
        ASSERT_TRUE (bothRunning (device));

        ASSERT_TRUE (server.stopServer());
        EXPECT_TRUE (eventually ([&] { return bothVanished (device); }));
        EXPECT_EQ (device.getServerRebuilds(), 0);

        ASSERT_TRUE (server.startServer());
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return device.getServerRebuilds() >= 1 && bothRunning (device); }, 10000))
            << "rebuilt once the connection was restored";
        EXPECT_NEAR (rig.toneAtSlotInput (server, device), 0.0, 0.5) << "the tone reaches the slot after the restart";

        // Our streams still linked: see above.
        for (const auto* side : { "mic", "phones" })
            for (const auto& node : server.nodesNamed (rig.standInName (side)))
                removeCardStandIn (server, static_cast<int> (node["id"]));
        EXPECT_TRUE (eventually ([&] { return bothVanished (device); }));
    }
}

namespace
{
/** A sink on the private server with a description of its own, as a sound server's output device. */
int makeDescribedSink (const PrivatePipeWire& server, const juce::String& name, const juce::String& description)
{
    return makeNullNode (server, name, "node.description=\"" + description + "\" media.class=Audio/Sink");
}
} // namespace

// The monitor output on any sink of the server, by its description: the monitor device type lists the
// sink, and with the output setting naming it the monitor mix (a tone the mixer writes to the monitor
// output's channels) reaches pw-record on the sink's monitor within 0.5 dB. A name the server does not
// have is neither listed nor opened.
TEST (AggregateDeviceOnPipeWire, TheMonitorOutputPlaysIntoAServerSinkByDescription)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();

    testsupport::TemporaryHome home;
    testsupport::SoundFixture fixture;
    const juce::String description = "Mixora Test Phones";
    const auto sink = makeDescribedSink (server, "mixora_monitor_phones", description);
    ASSERT_GE (sink, 0);

    auto streams = std::make_shared<platform::audio::PipeWireConnection>();
    auto control = std::make_shared<platform::audio::PipeWireConnection>();
    ASSERT_TRUE (streams->wasFound());
    auto cards = std::make_shared<platform::audio::PipeWireCards> (streams, control);

    {
        MonitorDeviceType type (*fixture.system, {}, cards);
        type.scanForDevices();
        const auto names = type.getDeviceNames();
        EXPECT_TRUE (names.contains (description)) << names.joinIntoString (" | ");
        for (const auto& n : names)
            EXPECT_FALSE (n.startsWith ("talmir_cohera_")) << n;
        EXPECT_EQ (std::unique_ptr<juce::AudioIODevice> (type.createDevice ("Mixora No Such Phones", {})), nullptr);
        EXPECT_TRUE (type.getDeviceNames (true).isEmpty());

        MonitorDeviceType withoutServer (*fixture.system);
        withoutServer.scanForDevices();
        EXPECT_FALSE (withoutServer.getDeviceNames().contains (description));
    }

    ApplicationSettings settings;
    settings.latency.set (ApplicationSettings::LatencyType::low);
    AudioEngineParams params;
    testsupport::RecordingMixer mixer;
    std::atomic<int> left { -1 }, right { -1 };
    double phase = 0.0; // the clock thread's alone
    mixer.hook = [&] (float* const*, float* const* out, int n) {
        const auto l = left.load(), r = right.load();
        if (l < 0 || r < 0 || out[l] == nullptr || out[r] == nullptr)
            return;
        for (int i = 0; i < n; ++i)
        {
            out[l][i] = out[r][i] = static_cast<float> (0.25 * std::sin (phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0;
        }
    };
    testsupport::FakeSessionChannels session;
    AudioIODevices ioDevices (*fixture.system);
    const auto services = [&] {
        return AggregateDevice::Services { params, settings, mixer, [] (int) { return std::optional<HidDeviceInfo>(); }, ioDevices, session,
                                           *fixture.system, nullptr,
                                           [] (const platform::audio::AudioEndpointInfo&) { return std::string ("mixora_no_such_pcm"); },
                                           true, cards };
    };

    settings.outputDevice.set ("Mixora No Such Phones");
    {
        AggregateDevice device (services());
        EXPECT_EQ (device.getIOMap().count (15), 0u) << "a name the server does not have opens no monitor output";
    }

    settings.outputDevice.set (description);
    {
        AggregateDevice device (services());
        const auto& map = device.getIOMap();
        ASSERT_EQ (map.count (15), 1u) << "the monitor output opened on the server's sink";
        ASSERT_EQ (map.at (15).outputs.size(), 2u);
        left.store (map.at (15).outputs[0]);
        right.store (map.at (15).outputs[1]);

        const auto recorded = home.getHome().getChildFile ("monitor.wav");
        const auto recorder = server.spawn ({ "pw-record", "--target", "mixora_monitor_phones", "-P", "{ stream.capture.sink=true }",
                                              "--rate", "48000", "--channels", "2", "--format", "f32", recorded.getFullPathName() });
        juce::Thread::sleep (2500);
        PrivatePipeWire::finish (recorder);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (recorded.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> monitor (2, static_cast<int> (reader->lengthInSamples));
        reader->read (&monitor, 0, monitor.getNumSamples(), 0, true, true);
        ASSERT_GT (monitor.getNumSamples(), 24000);
        double loudest = 0.0;
        for (int start = 0; start + 960 <= monitor.getNumSamples(); start += 480)
            loudest = std::max (loudest, static_cast<double> (monitor.getRMSLevel (0, start, 960)));
        EXPECT_NEAR (20.0 * std::log10 (std::max (loudest, 1.0e-9) / (0.25 / std::sqrt (2.0))), 0.0, 0.5) << "the monitor mix on the sink";

        // Removed while our stream is linked (once idle, the session manager's suspend timer of the
        // node can fire after the node is gone).
        removeCardStandIn (server, sink);
        juce::Thread::sleep (200);
    }
}
