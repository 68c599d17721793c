#include <engine/AggregateDevice.h>
#include <engine/AudioIODevices.h>

#include <support/FakeSessionChannels.h>
#include <support/PipeWireRig.h>
#include <support/RecordingMixer.h>
#include <support/SoundFixture.h>
#include <support/TemporaryHome.h>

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
} // namespace

// A maker's microphone whose card the server holds (its node carries the card number of the key that
// the audio device layer found in the sound card tree): the aggregate device streams it through the
// server, and pw-play's tone into the card's capture side reaches the mixer input of its slot.
TEST (AggregateDeviceOnPipeWire, ACardTheServerHoldsReachesItsMixerInput)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();

    testsupport::TemporaryHome home;
    testsupport::SoundFixture fixture;
    juce::String key;
    int card = -1;
    for (const auto& e : fixture.system->listEndpoints (DataFlow::capture))
        if (e.key.endsWith ("/1-1:1.0"))
        {
            key = e.key;
            card = e.card;
            break;
        }
    ASSERT_GE (card, 0) << "the maker's microphone on USB port 1-1 in the sound card tree";

    const auto source = makeCardStandIn (server, "mixora_card" + juce::String (card) + "_mic", "Audio/Source/Virtual", card);
    const auto sink = makeCardStandIn (server, "mixora_card" + juce::String (card) + "_phones", "Audio/Sink", card);
    ASSERT_GE (source, 0);
    ASSERT_GE (sink, 0);

    auto streams = std::make_shared<platform::audio::PipeWireConnection>();
    auto control = std::make_shared<platform::audio::PipeWireConnection>();
    ASSERT_TRUE (streams->wasFound());

    ApplicationSettings settings;
    settings.latency.set (ApplicationSettings::LatencyType::low);
    AudioEngineParams params;
    testsupport::RecordingMixer mixer;
    InputMeter meter;
    mixer.hook = [&meter] (float* const* in, float* const*, int n) { meter.onRender (in, n); };
    testsupport::FakeSessionChannels session;
    session.makerDevice (0, 0xa, 2, 1);
    AudioIODevices ioDevices (*fixture.system);
    HidDeviceInfo mic;
    mic.productId = 0x10;
    mic.usbInterfaceId = key;

    {
        AggregateDevice device (AggregateDevice::Services {
            params, settings, mixer,
            [&] (int id) { return id == 0xa ? std::optional (mic) : std::nullopt; },
            ioDevices, session, *fixture.system, nullptr,
            // Never a card of the machine running the test: a card the server does not hold fails.
            [] (const platform::audio::AudioEndpointInfo&) { return std::string ("mixora_no_such_pcm"); },
            true, std::make_shared<platform::audio::PipeWireCards> (streams, control) });

        const auto& map = device.getIOMap();
        ASSERT_EQ (map.count (0), 1u) << "the slot's card opened";
        ASSERT_FALSE (map.at (0).inputs.empty());
        meter.channel.store (map.at (0).inputs[0]);
        EXPECT_EQ (device.getKsDevices().size(), 2u) << "capture and render through the server";

        const auto folder = home.getHome().getChildFile ("tones");
        ASSERT_TRUE (folder.createDirectory());
        const auto tone = makeTone (folder, 1000.0, 0.5f, 2.0);
        const auto player = playIntoPorts (server, "mixora_card" + juce::String (card) + "_mic", tone);
        EXPECT_EQ (PrivatePipeWire::waitFor (player, 30000), 0);

        EXPECT_GT (meter.blocks.load(), 100);
        EXPECT_NEAR (20.0 * std::log10 (std::max (meter.loudest.load(), 1.0e-9f) / (0.5 / std::sqrt (2.0))), 0.0, 0.5)
            << "the tone's left channel at the slot's mixer input";

        // The card goes while its streams run: the devices vanish. (Removed once idle instead, the
        // session manager's suspend timer of the node can fire after the node is gone and crash it.)
        removeCardStandIn (server, source);
        removeCardStandIn (server, sink);
        EXPECT_TRUE (eventually ([&] {
            return device.getKsDevices().getDevice (0)->hasVanished() && device.getKsDevices().getDevice (1)->hasVanished();
        }));
    }
}
