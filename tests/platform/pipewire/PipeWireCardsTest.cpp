#include <engine/KsCaptureDevice.h>
#include <engine/KsRenderDevice.h>
#include <platform/pipewire/PipeWireCardStream.h>
#include <platform/pipewire/PipeWireCards.h>

#include <support/PipeWireRig.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using platform::audio::AudioEndpointInfo;
using platform::audio::DataFlow;
using platform::audio::PipeWireCards;
using testsupport::PrivatePipeWire;

namespace
{
constexpr unsigned frames = 240;

/** A card device's callback: capture keeps the first seconds it is given, render plays a sine. Only
    the capture buffer's own slots and atomics on the stream's thread. */
struct CardTap
{
    std::vector<float> captured = std::vector<float> (48000 * 2 * 4);
    std::atomic<std::size_t> filled { 0 };
    std::atomic<int> calls { 0 };
    double phase = 0.0;

    static void capture (float* samples, unsigned count, double, void* context)
    {
        auto& self = *static_cast<CardTap*> (context);
        const auto at = self.filled.load (std::memory_order_relaxed);
        const auto n = std::min<std::size_t> (count, self.captured.size() - at);
        std::copy (samples, samples + n, self.captured.begin() + static_cast<std::ptrdiff_t> (at));
        self.filled.store (at + n, std::memory_order_release);
        self.calls.fetch_add (1);
    }

    static void render (float* samples, unsigned count, double, void* context)
    {
        auto& self = *static_cast<CardTap*> (context);
        for (unsigned i = 0; i + 1 < count; i += 2)
        {
            samples[i] = samples[i + 1] = static_cast<float> (0.25 * std::sin (self.phase));
            self.phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0;
        }
        self.calls.fetch_add (1);
    }

    /** The left channel's loudest 20 ms (the tone starts and ends within the capture). */
    double levelDb (float amplitude) const
    {
        const auto n = static_cast<int> (filled.load (std::memory_order_acquire) / 2);
        juce::AudioBuffer<float> left (1, n);
        for (int i = 0; i < n; ++i)
            left.setSample (0, i, captured[2 * static_cast<std::size_t> (i)]);
        return loudestWindowDb (left, amplitude);
    }

    /** The RMS of the loudest 20 ms window of channel 0, as dB from a sine of the amplitude. */
    static double loudestWindowDb (const juce::AudioBuffer<float>& samples, double amplitude)
    {
        double loudest = 0.0;
        for (int start = 0; start + 960 <= samples.getNumSamples(); start += 480)
            loudest = std::max (loudest, static_cast<double> (samples.getRMSLevel (0, start, 960)));
        return 20.0 * std::log10 (std::max (loudest, 1.0e-9) / (amplitude / std::sqrt (2.0)));
    }
};

AudioEndpointInfo endpoint (int card, DataFlow flow)
{
    AudioEndpointInfo e;
    e.card = card;
    e.device = 0;
    e.flow = flow;
    e.name = "Stand-in " + juce::String (card);
    return e;
}

struct CardsRig
{
    CardsRig()
    {
        server.useInThisProcess();
        streams = std::make_shared<platform::audio::PipeWireConnection>();
        control = std::make_shared<platform::audio::PipeWireConnection>();
        cards = std::make_unique<PipeWireCards> (streams, control);
    }

    PrivatePipeWire& server = PrivatePipeWire::shared();
    std::shared_ptr<platform::audio::PipeWireConnection> streams, control;
    std::unique_ptr<PipeWireCards> cards;
};
} // namespace

// Which node of the server is a card's: by api.alsa.card and the direction's media class, the PCM
// device's own node where a card has several; nothing for another card or the other direction.
TEST (PipeWireCards, FindsACardsNodeByNumberDirectionAndDevice)
{
    CardsRig rig;
    ASSERT_TRUE (rig.server.isRunning());
    const std::vector<int> standIns = {
        makeCardStandIn (rig.server, "mixora_card41_sink", "Audio/Sink", 41, 0),
        makeCardStandIn (rig.server, "mixora_card41_source", "Audio/Source/Virtual", 41),
        makeCardStandIn (rig.server, "mixora_card42_hdmi", "Audio/Sink", 42, 3),
        makeCardStandIn (rig.server, "mixora_card42_analog", "Audio/Sink", 42, 0),
    };
    for (const auto id : standIns)
        ASSERT_GE (id, 0);

    const struct
    {
        int card, device;
        DataFlow flow;
        const char* node; // empty: none
    } cases[] = {
        { 41, 0, DataFlow::render, "mixora_card41_sink" },
        { 41, 0, DataFlow::capture, "mixora_card41_source" },
        { 42, 0, DataFlow::render, "mixora_card42_analog" },
        { 42, 3, DataFlow::render, "mixora_card42_hdmi" },
        { 42, 0, DataFlow::capture, "" },
        { 43, 0, DataFlow::render, "" },
        { 4, 0, DataFlow::render, "" }, // "4" is no prefix match of 41 or 42
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.card) + "," + juce::String (c.device) + (c.flow == DataFlow::render ? " render" : " capture"));
        const auto node = rig.cards->findNode (c.card, c.device, c.flow);
        EXPECT_EQ (node.has_value() ? node->name : juce::String(), juce::String (c.node));
        if (node.has_value())
        {
            EXPECT_GT (node->serial, 0u);
        }
    }
    EXPECT_TRUE (rig.cards->findNode (42, 7, DataFlow::render).has_value()) << "another device number: the card's first node";

    EXPECT_TRUE (PipeWireCards::servesFlow ("Audio/Duplex", DataFlow::capture));
    EXPECT_TRUE (PipeWireCards::servesFlow ("Audio/Duplex", DataFlow::render));
    EXPECT_FALSE (PipeWireCards::servesFlow ("Audio/Sinks", DataFlow::render));
    EXPECT_FALSE (PipeWireCards::servesFlow ("Stream/Output/Audio", DataFlow::render));
    EXPECT_FALSE (PipeWireCards::servesFlow ("Audio/Sink", DataFlow::capture)) << "never a sink's monitor as a microphone";

    for (const auto id : standIns)
        removeCardStandIn (rig.server, id);
}

// A card's capture side and its playback side as streaming devices through the server, checked with
// PipeWire's own tools at the far end: pw-play's tone into the stand-in's capture side reaches the
// capture device's callback, and the render device's tone reaches pw-record on the stand-in sink's
// monitor, both within 0.5 dB. A card the server does not hold is left to ALSA.
TEST (PipeWireCards, CaptureAndRenderThroughTheServer)
{
    CardsRig rig;
    ASSERT_TRUE (rig.server.isRunning());
    const auto source = makeCardStandIn (rig.server, "mixora_card43_source", "Audio/Source/Virtual", 43);
    const auto sink = makeCardStandIn (rig.server, "mixora_card43_sink", "Audio/Sink", 43);
    ASSERT_GE (source, 0);
    ASSERT_GE (sink, 0);

    const auto notHeld = rig.cards->open (endpoint (44, DataFlow::capture), 48000, 2, frames);
    EXPECT_FALSE (notHeld.held);
    EXPECT_EQ (notHeld.stream, nullptr);

    auto capture = rig.cards->open (endpoint (43, DataFlow::capture), 48000, 2, frames);
    auto render = rig.cards->open (endpoint (43, DataFlow::render), 48000, 2, frames);
    ASSERT_TRUE (capture.held);
    ASSERT_NE (capture.stream, nullptr) << capture.error;
    ASSERT_NE (render.stream, nullptr) << render.error;
    EXPECT_TRUE (capture.stream->isSelfClocked());
    EXPECT_EQ (capture.stream->getFormat(), platform::audio::PcmFormat::s32);

    CardTap in, out;
    KsCaptureDevice captureDevice (std::move (capture.stream), &CardTap::capture, &in);
    KsRenderDevice renderDevice (std::move (render.stream), &CardTap::render, &out);
    EXPECT_EQ (captureDevice.getBufferSamples(), 2 * frames);
    captureDevice.restart();
    renderDevice.restart();

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-pw-cards", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto tone = makeTone (folder, 1000.0, 0.5f, 2.0);
    const auto recorded = folder.getChildFile ("monitor.wav");
    const auto recorder = rig.server.spawn ({ "pw-record", "--target", "mixora_card43_sink", "-P", "{ stream.capture.sink=true }",
                                              "--rate", "48000", "--channels", "2", "--format", "f32", recorded.getFullPathName() });
    const auto player = playIntoPorts (rig.server, "mixora_card43_source", tone);
    EXPECT_EQ (PrivatePipeWire::waitFor (player, 30000), 0);
    PrivatePipeWire::finish (recorder);

    EXPECT_GT (captureDevice.getBuffersProcessed(), KsDevice::warmUpBuffers + 100u);
    EXPECT_NEAR (in.levelDb (0.5f), 0.0, 0.5) << "the tone at the capture device";

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (recorded.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> monitor (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&monitor, 0, monitor.getNumSamples(), 0, true, true);
    ASSERT_GT (monitor.getNumSamples(), 48000);
    EXPECT_NEAR (CardTap::loudestWindowDb (monitor, 0.25), 0.0, 0.5) << "the render device's tone on the sink";

    captureDevice.stop();
    renderDevice.stop();
    folder.deleteRecursively();
    removeCardStandIn (rig.server, source);
    removeCardStandIn (rig.server, sink);
}

// The card's node goes away (unplugged, or the server let it go): the device says it vanished.
TEST (PipeWireCards, ADeviceVanishesWithItsNode)
{
    CardsRig rig;
    ASSERT_TRUE (rig.server.isRunning());
    const auto sink = makeCardStandIn (rig.server, "mixora_card45_sink", "Audio/Sink", 45);
    ASSERT_GE (sink, 0);

    auto render = rig.cards->open (endpoint (45, DataFlow::render), 48000, 2, frames);
    ASSERT_NE (render.stream, nullptr) << render.error;
    auto* stream = static_cast<platform::audio::PipeWireCardStream*> (render.stream.get());
    CardTap out;
    KsRenderDevice device (std::move (render.stream), &CardTap::render, &out);
    device.restart();
    ASSERT_TRUE (eventually ([&] { return stream->isStreaming() && out.calls.load() > 10; }));
    EXPECT_FALSE (device.hasVanished());

    removeCardStandIn (rig.server, sink);
    EXPECT_TRUE (eventually ([&] { return device.hasVanished(); }));
}
