#pragma once

#include <engine/AggregateDevice.h>
#include <engine/AudioIODevices.h>
#include <engine/mixer/Mixer.h>

#include <session/EffectsPads.h>
#include <session/FilePlayer.h>
#include <session/MixerPads.h>
#include <session/MultiTrackRecorder.h>
#include <session/SoundPads.h>

#include <support/FakeAudioSystem.h>
#include <support/FakeSessionChannels.h>
#include <support/MessageLoop.h>
#include <support/NullPcms.h>
#include <support/SimulatedVirtualDriver.h>
#include <support/TemporaryHome.h>

#include <cmath>

namespace mixer_test
{
inline const juce::String keyMic = "/sys/devices/usb1/1-1", keyMic2 = "/sys/devices/usb1/1-2";
constexpr double pi = 3.14159265358979323846;

/** The real mixer over the real pad engines and an aggregate device whose clock the test replaces:
    each block the test fills the capture pointers of the device's map and calls the render itself.
    Slot 0 holds a stereo microphone that listens on headphone 1, slot 1 one on headphone 2; the
    virtual system (7), chat (8) and music (9) inputs are in use. With monitorCard, a render-only card
    is the monitor output (id 15). */
struct MixerFixture
{
    explicit MixerFixture (bool monitorCard = false)
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        cards.addCard (0, "Mic A", keyMic, 2, 2);
        cards.addCard (1, "Mic B", keyMic2, 2, 2);
        if (monitorCard)
        {
            cards.addCard (2, "Monitor", "/sys/devices/usb1/1-3", 0, 2);
            settings.outputDevice.set ("Monitor, USB Audio");
        }
        hid[0xa] = info (keyMic);
        hid[0xb] = info (keyMic2);
        session.makerDevice (0, 0xa, 2, 3, 0);
        session.makerDevice (1, 0xb, 2, 3, 1);
        session.virtualIds = { 7, 8, 9 };
        settings.latency.set (ApplicationSettings::LatencyType::low);
        params.sampleRate = 48000.0;

        recorder.start();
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

    ~MixerFixture()
    {
        device.reset();
        recorder.stop();
        filePlayer.stop();
        playerThread.signalThreadShouldExit();
        playerThread.notify();
        playerThread.waitForThreadToExit (-1);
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
        rendered = mixer->render (inputs.data(), outputs.data(), block);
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
    /** A take with no track enabled, so the recorder counts every block it is handed. */
    MultiTrackRecorder recorder { home.getHome().getFullPathName(), playerThread, formats, 15, true };
    int recordedBlocks() const { return block > 0 ? (int) (recorder.getSampleCounter() / block) : 0; }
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
    bool rendered = false;   // what the last render answered
};

/** Amplitude of frequency f in n samples (a single DFT bin over whole periods). */
inline double toneLevel (const float* x, int n, double f)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        re += x[i] * std::cos (2.0 * pi * f * i / 48000.0);
        im += x[i] * std::sin (2.0 * pi * f * i / 48000.0);
    }
    return 2.0 * std::sqrt (re * re + im * im) / n;
}

inline double rms (const float* x, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / n);
}
} // namespace mixer_test
