#include <engine/AggregateDevice.h>
#include <engine/AudioIODevices.h>
#include <engine/Mixer.h>

#include <session/EffectsPads.h>
#include <session/FilePlayer.h>
#include <session/MixerPads.h>
#include <session/MultiTrackRecorder.h>
#include <session/SoundPads.h>

#include <support/FakeAudioSystem.h>
#include <support/FakeSessionChannels.h>
#include <support/NullPcms.h>
#include <support/SimulatedVirtualDriver.h>
#include <support/TemporaryHome.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::String keyMic = "/sys/devices/usb1/1-1", keyMic2 = "/sys/devices/usb1/1-2";
constexpr double pi = 3.14159265358979323846;

/** The real mixer over the real pad engines and an aggregate device whose clock the test replaces:
    each block the test fills the capture pointers of the device's map and calls the render itself.
    Slot 0 holds a stereo microphone that listens on headphone 1, slot 1 one on headphone 2; the
    virtual system (7), chat (8) and music (9) inputs are in use. */
struct MixerFixture
{
    MixerFixture()
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        cards.addCard (0, "Mic A", keyMic, 2, 2);
        cards.addCard (1, "Mic B", keyMic2, 2, 2);
        hid[0xa] = info (keyMic);
        hid[0xb] = info (keyMic2);
        session.makerDevice (0, 0xa, 2, 3, 0);
        session.makerDevice (1, 0xb, 2, 3, 1);
        session.virtualIds = { 7, 8, 9 };
        settings.latency.set (ApplicationSettings::LatencyType::low);
        params.sampleRate = 48000.0;

        mixer = std::make_unique<Mixer> (params, filePlayer, soundPads, mixerPads, effectsPads, recorder);
        ioDevices = std::make_unique<AudioIODevices> (cards);
        auto simulated = std::make_unique<testsupport::SimulatedVirtualDriver>();
        simulated->setGrantedSize (1920);
        device = std::make_unique<AggregateDevice> (AggregateDevice::Services {
            params, settings, *mixer,
            [this] (int id) -> std::optional<HidDeviceInfo> {
                const auto it = hid.find (id);
                return it != hid.end() ? std::optional (it->second) : std::nullopt;
            },
            *ioDevices, session, cards, std::move (simulated),
            [] (const platform::audio::AudioEndpointInfo&) -> std::string { return "mixora_sink"; }, false });
        for (size_t i = 0; i < device->getKsDevices().size(); ++i)
            device->getKsDevices().getDevice (i)->stop();

        block = static_cast<int> (params.blockSize.get());
        for (auto& plane : planes)
            plane.assign (static_cast<size_t> (block), 0.0f);

        // Every mix hears every input at unity.
        for (int m = 0; m <= 8; ++m)
            for (auto& [type, strip] : mixer->getMix (static_cast<MixTypeMixora> (m))->strips)
                strip->level = 1.0f;
    }

    static HidDeviceInfo info (const juce::String& key)
    {
        HidDeviceInfo i;
        i.productId = 0x10;
        i.usbInterfaceId = key;
        return i;
    }

    const AggregateDevice::IOEntry* entry (int id) const
    {
        const auto& map = device->getIOMap();
        const auto it = map.find (id);
        return it != map.end() ? &it->second : nullptr;
    }

    /** Output pair of a map id (13 stream, 8 chat, a slot's headphones), or null when unmapped. */
    const float* outputOf (int id, int channel) const
    {
        const auto* e = entry (id);
        return e != nullptr && e->outputs.size() == 2 ? outputs[static_cast<size_t> (e->outputs[static_cast<size_t> (channel)])] : nullptr;
    }

    /** One block: the capture channels of an id get signal (id, sample index); outputs are planes. */
    void renderBlock()
    {
        inputs.fill (nullptr);
        outputs.fill (nullptr);
        size_t next = 0;
        for (const auto& [id, e] : device->getIOMap())
        {
            for (int c : e.inputs)
            {
                auto& plane = planes[next++];
                for (int i = 0; i < block; ++i)
                    plane[static_cast<size_t> (i)] = signal (id, position + i);
                inputs[static_cast<size_t> (c)] = plane.data();
            }
            for (int c : e.outputs)
            {
                auto& plane = planes[next++];
                std::fill (plane.begin(), plane.end(), 7.0f);   // what a skipped block would leave
                outputs[static_cast<size_t> (c)] = plane.data();
            }
        }
        if (beforeRender)
            beforeRender();
        mixer->render (inputs.data(), outputs.data(), block);
        position += block;
    }

    void renderBlocks (int count)
    {
        for (int b = 0; b < count; ++b)
            renderBlock();
    }

    testsupport::TemporaryHome home;
    testsupport::NullPcms pcms;
    ApplicationSettings settings;
    testsupport::FakeAudioSystem cards;
    testsupport::FakeSessionChannels session;
    std::map<int, HidDeviceInfo> hid;
    AudioEngineParams params;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread playerThread { "MixerTestPlayer" };
    FilePlayer filePlayer { playerThread, formats };
    SmartPads pads;
    SoundPads soundPads { pads, formats, params };
    MixerPads mixerPads { pads, formats, params };
    EffectsPads<16> effectsPads { pads };
    MultiTrackRecorder recorder;
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<AudioIODevices> ioDevices;
    std::unique_ptr<AggregateDevice> device;

    int block = 0;
    int position = 0;
    std::array<std::vector<float>, 60> planes;
    std::array<float*, 30> inputs {}, outputs {};
    /** The capture signal: a 1 kHz tone on slot 0, 300 Hz on chat, nothing elsewhere by default. */
    std::function<float (int, int)> signal = [] (int id, int i) -> float {
        if (id == 0)
            return 0.25f * (float) std::sin (2.0 * pi * 1000.0 * i / 48000.0);
        if (id == 8)
            return 0.25f * (float) std::sin (2.0 * pi * 300.0 * i / 48000.0);
        return 0.0f;
    };
    std::function<void()> beforeRender;
};

/** Amplitude of frequency f in n samples (a single DFT bin over whole periods). */
double toneLevel (const float* x, int n, double f)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        re += x[i] * std::cos (2.0 * pi * f * i / 48000.0);
        im += x[i] * std::sin (2.0 * pi * f * i / 48000.0);
    }
    return 2.0 * std::sqrt (re * re + im * im) / n;
}

double rms (const float* x, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / n);
}
} // namespace

// The map of a device set with two headphone microphones and three virtual inputs, the mixer's
// outputs through it: headphone 1 loses the microphone that listens on it when it subtracts in the
// mix-minus, headphone 2 keeps it; CHAT loses the chat input; STREAM carries both.
TEST (MixerRender, MixMinusOutputsThroughTheDeviceMap)
{
    MixerFixture rig;
    ASSERT_EQ (rig.block, 480);
    ASSERT_EQ (rig.mixer->getExcludedInputs()[0], MixerChannelTypeMixora::mic1);
    ASSERT_EQ (rig.mixer->getExcludedInputs()[1], MixerChannelTypeMixora::mic2);
    rig.mixer->getInputs().at (MixerChannelTypeMixora::mic1)->subtractInMixMinus = true;

    rig.renderBlocks (30);   // past the 0.02 s level ramps
    const int n = rig.block;   // 480 samples: whole periods of 1 kHz and 300 Hz

    const auto level = [&] (int id, double f) {
        const auto* out = rig.outputOf (id, 0);
        EXPECT_NE (out, nullptr) << id;
        return out != nullptr ? toneLevel (out, n, f) : 0.0;
    };
    EXPECT_NEAR (level (13, 1000.0), 0.25, 0.01) << "STREAM: the microphone";
    EXPECT_NEAR (level (13, 300.0), 0.25, 0.01) << "STREAM: chat";
    EXPECT_LT (level (0, 1000.0), 0.25 * 0.001) << "headphone 1 lacks its own microphone by 60 dB";
    EXPECT_NEAR (level (0, 300.0), 0.25, 0.01) << "headphone 1 keeps chat";
    EXPECT_NEAR (level (1, 1000.0), 0.25, 0.01) << "headphone 2 carries the first microphone";
    EXPECT_LT (level (8, 300.0), 0.25 * 0.001) << "CHAT lacks the chat input";
    EXPECT_NEAR (level (8, 1000.0), 0.25, 0.01) << "CHAT carries the microphone";
}

// A needed pointer missing fails the gather: the block writes no output, no meter and nothing to the
// recorder; the next whole block renders again.
TEST (MixerRender, FailedGatherSkipsTheWholeBlock)
{
    MixerFixture rig;
    rig.renderBlocks (3);
    const int recorded = rig.recorder.blocksSeen.load();
    ASSERT_EQ (recorded, 3);
    const float meter = (*rig.mixer->getInputMeters (MixerChannelTypeMixora::mic1))[0].fastPeak.load();
    ASSERT_GT (meter, 0.1f);

    struct Case
    {
        const char* what;
        std::function<void (MixerFixture&)> breakIt;
    };
    const Case cases[] = {
        { "a device capture channel", [] (MixerFixture& r) { r.inputs[(size_t) r.entry (0)->inputs[1]] = nullptr; } },
        { "a headphone render channel", [] (MixerFixture& r) { r.outputs[(size_t) r.entry (1)->outputs[0]] = nullptr; } },
        { "the STREAM output", [] (MixerFixture& r) { r.outputs[(size_t) r.entry (13)->outputs[1]] = nullptr; } },
        { "a virtual input", [] (MixerFixture& r) { r.inputs[(size_t) r.entry (9)->inputs[0]] = nullptr; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Silence from now on, so a rendered block would lower the held meter.
        rig.signal = [] (int, int) { return 0.0f; };
        const float before = (*rig.mixer->getInputMeters (MixerChannelTypeMixora::mic1))[0].fastPeak.load();
        rig.beforeRender = [&] { c.breakIt (rig); };
        rig.renderBlock();
        EXPECT_EQ (rig.recorder.blocksSeen.load(), recorded);
        EXPECT_EQ ((*rig.mixer->getInputMeters (MixerChannelTypeMixora::mic1))[0].fastPeak.load(), before);
        EXPECT_EQ (rig.outputOf (13, 0)[0], 7.0f) << "STREAM untouched";
        EXPECT_EQ (rig.outputOf (0, 0)[0], 7.0f) << "headphone 1 untouched";
    }
    rig.beforeRender = nullptr;
    rig.renderBlock();
    EXPECT_EQ (rig.recorder.blocksSeen.load(), recorded + 1);
    EXPECT_NE (rig.outputOf (13, 0)[0], 7.0f);
}

// The recorder gets each input pair by its track's channel count (0, 1 or 2), then the recording mix.
TEST (MixerRender, RecorderTracksFollowTheirChannelCounts)
{
    MixerFixture rig;
    rig.signal = [] (int id, int i) { return id == 0 ? (i % 2 == 0 ? 0.5f : 0.25f) : id == 9 ? 0.125f : 0.0f; };
    rig.recorder.getTrack (0).channelCount = 2;   // slot 0: both channels
    rig.recorder.getTrack (9).channelCount = 1;   // music: its first channel
    rig.renderBlock();
    EXPECT_EQ (rig.recorder.lastNumChannels.load(), 2 + 1 + 2);
    EXPECT_EQ (rig.recorder.lastNumSamples.load(), rig.block);
    EXPECT_EQ (rig.recorder.lastFirstSamples[0].load(), 0.5f);
    EXPECT_EQ (rig.recorder.lastFirstSamples[1].load(), 0.5f);
    EXPECT_EQ (rig.recorder.lastFirstSamples[2].load(), 0.125f);
}

// A censor pad: every output but the exempt headphone carries the beep 13 dB down within 10
// samples, and the master meter shows it.
TEST (MixerRender, CensorSwitchesEveryOutputButTheExemptHeadphone)
{
    MixerFixture rig;
    rig.signal = [] (int, int) { return 0.0f; };
    rig.mixer->setCensorExemptOutput (1);
    rig.renderBlocks (2);

    auto& pad = rig.pads.getPad (0);
    pad.mode = SmartPad::ModeType::mixerAction;
    pad.mixerAction = SmartPad::MixerActionType::censor;
    pad.active = true;
    ASSERT_TRUE (rig.mixerPads.censorActive.get());
    rig.renderBlocks (2);

    const double expected = rms (MixerPads::beepTable().data(), 48) * std::pow (10.0, -0.65);
    const int n = rig.block - 48;   // whole beep periods after the first 48 samples
    struct Case
    {
        const char* what;
        int id;
        bool censored;
    };
    const Case cases[] = { { "headphone 1", 0, true }, { "headphone 2 (exempt)", 1, false }, { "CHAT", 8, true }, { "STREAM", 13, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto* out = rig.outputOf (c.id, 0);
        ASSERT_NE (out, nullptr);
        const double level = rms (out + 48, n);
        if (c.censored)
            EXPECT_NEAR (20.0 * std::log10 (level / expected), 0.0, 0.1);
        else
            EXPECT_LT (level, 1.0e-6);
    }
    float beepPeak = 0.0f;
    for (float v : MixerPads::beepTable())
        beepPeak = std::max (beepPeak, std::abs (v));
    EXPECT_NEAR (rig.mixer->masterMeters[0].slowPeak.load(), beepPeak * std::pow (10.0, -0.65), 0.01);
}

// Block size 0 releases the work buffers and a block is skipped; the next size reallocates them.
// At 96 kHz the meters still fall 60 dB in 2 s (fast) and 3 s (slow).
TEST (MixerRender, BlockSizeAndSampleRateChanges)
{
    MixerFixture rig;
    rig.params.blockSize = 0;
    EXPECT_EQ (rig.mixer->silenceBuffer.getNumSamples(), 0);
    EXPECT_EQ (rig.mixer->fadeEnvelope.getNumChannels(), 0);
    const int recorded = rig.recorder.blocksSeen.load();
    rig.renderBlock();
    EXPECT_EQ (rig.recorder.blocksSeen.load(), recorded);

    rig.params.blockSize = (std::uint64_t) rig.block;
    EXPECT_EQ (rig.mixer->censorBuffer.getNumSamples(), rig.block);
    EXPECT_EQ (rig.mixer->fadeEnvelope.getNumChannels(), 1);
    rig.renderBlock();
    EXPECT_EQ (rig.recorder.blocksSeen.load(), recorded + 1);

    rig.params.sampleRate = 96000.0;
    PeakMeterCell cell;
    std::vector<float> one (1, 1.0f), quiet (96000, 0.0f);
    cell.accumulate (one.data(), 1);
    cell.accumulate (quiet.data(), 96000);
    cell.accumulate (quiet.data(), 96000);
    EXPECT_NEAR (20.0 * std::log10 (cell.fastPeak.load()), -60.0, 0.1);
    cell.accumulate (quiet.data(), 96000);
    EXPECT_NEAR (20.0 * std::log10 (cell.slowPeak.load()), -60.0, 0.1);
    rig.params.sampleRate = 48000.0;
}
