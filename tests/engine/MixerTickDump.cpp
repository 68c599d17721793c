// Renders the real mixer through the aggregate device's tick, the cards' side played by this program:
// a 1 kHz tone on the first microphone's card (slot 0, headphone 1, subtracted in mix-minus), 300 Hz
// on the chat playback endpoint, and three silent headphone cards for headphones 2 to 4. Writes what
// reaches the cards and endpoints as 32-bit float WAV: headphone1.wav .. headphone4.wav, stream.wav and
// chat.wav. Then the same with every device absent: absent-stream.wav, and absent-scratch.wav (the mixer's
// scratch buffer, where the outputs the map lacks go). check_mixer_tick.py measures them.
// usage: mixora_mixer_tick_dump FOLDER
#include <engine/AggregateDevice.h>
#include <engine/AggregateDeviceFifo.h>
#include <engine/AudioExchangeBuffers.h>
#include <engine/AudioIODevices.h>
#include <engine/mixer/Mixer.h>
#include <engine/PerformanceCounter.h>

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

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr int chatPlaybackEndpoint = 3;   // feeds the chat input (id 8)
constexpr int chatRecordingEndpoint = 0;  // takes the chat output
constexpr int streamEndpoint = 1;         // takes the stream output (id 13)

std::int64_t simulatedNow = 0;
std::int64_t simulatedTime() { return simulatedNow; }

bool write (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** The mixer and the aggregate device over fake cards, with the cards' threads stopped: this program
    calls the cards' callbacks and the clock itself. */
struct Harness
{
    explicit Harness (bool withDevices)
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        if (withDevices)
        {
            const char* keys[] = { "/sys/devices/usb1/1-1", "/sys/devices/usb1/1-2", "/sys/devices/usb1/1-3", "/sys/devices/usb1/1-4" };
            for (int s = 0; s < 4; ++s)
            {
                cards.addCard (s, "Card " + juce::String (s), keys[s], 2, 2);
                HidDeviceInfo i;
                i.productId = 0x10;
                i.usbInterfaceId = keys[s];
                hid[0xa + s] = i;
                session.makerDevice (s, 0xa + s, 2, 3, s);
            }
        }
        session.virtualIds = { 7, 8, 9 };
        settings.latency.set (ApplicationSettings::LatencyType::low);
        params.sampleRate = rate;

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

        block = static_cast<int> (device->getBlockSize());
        period = static_cast<std::int64_t> (block) * 10'000'000 / 48000;
        for (int m = 0; m <= 8; ++m)
            for (auto& [type, strip] : mixer->getMix (static_cast<MixTypeMixora> (m))->strips)
                strip->level = 1.0f;
        for (int s = 0; s < 4; ++s)
            device->getCaptureFifo (s).setPeriod (period, 2 * block);
        if (withDevices)
            mixer->getInputs().at (MixerChannelTypeMixora::mic1)->subtractInMixMinus = true;

        // The rebuild holds the rings for a second; then the rings start empty.
        std::this_thread::sleep_for (std::chrono::milliseconds (AggregateDevice::reconfigureHoldMs + 50));
        PerformanceCounter::setSource (&simulatedTime);
        simulatedNow = 1'000'000'000;
        device->clockPass (simulatedNow);
        for (auto& ring : AudioExchangeBuffers::get().endpointRings)
            ring.skip (SampleRing::capacity);
    }

    ~Harness()
    {
        PerformanceCounter::setSource (nullptr);
        device.reset();
        recorder.stop();
        playerThread.signalThreadShouldExit();
        playerThread.notify();
        playerThread.waitForThreadToExit (-1);
    }

    /** Runs blocks of the clock; from block `from` on, the outputs are kept (2 channels each). */
    void run (int blocks, int from)
    {
        std::vector<float> card (static_cast<size_t> (2 * block)), chat (static_cast<size_t> (2 * block));
        for (auto& o : outputs)
            o.setSize (2, (blocks - from) * block);
        scratch.setSize (2, (blocks - from) * block);

        for (int k = 0; k < blocks; ++k)
        {
            // The cards deliver half a period before the clock reads.
            simulatedNow += period / 2;
            for (int i = 0; i < block; ++i)
            {
                const auto n = static_cast<double> (k * block + i);
                card[static_cast<size_t> (2 * i)] = card[static_cast<size_t> (2 * i + 1)] = static_cast<float> (0.25 * std::sin (2.0 * pi * 1000.0 * n / rate));
                chat[static_cast<size_t> (2 * i)] = chat[static_cast<size_t> (2 * i + 1)] = static_cast<float> (0.25 * std::sin (2.0 * pi * 300.0 * n / rate));
            }
            if (device->getCaptureFifo (0).channels > 0)
                AggregateDevice::Fifo::captureCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &device->getCaptureFifo (0));
            std::fill (card.begin(), card.end(), 0.0f);
            for (int s = 1; s < 4; ++s)
                if (device->getCaptureFifo (s).channels > 0)
                    AggregateDevice::Fifo::captureCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &device->getCaptureFifo (s));
            AggregateDevice::virtualEndpointCallback (device.get(), chatPlaybackEndpoint, 2, chat.data(), 2 * block);

            simulatedNow += period - period / 2;
            if (device->clockPass (simulatedNow) != BlockClock::Pass::ticked)
                ++missedTicks;

            // The cards and endpoints take what the tick wrote.
            const bool keep = k >= from;
            const int at = (k - from) * block;
            auto take = [&] (size_t output) {
                for (int i = 0; keep && i < block; ++i)
                    for (int c = 0; c < 2; ++c)
                        outputs[output].setSample (c, at + i, card[static_cast<size_t> (2 * i + c)]);
            };
            for (int s = 0; s < 4; ++s)
            {
                std::fill (card.begin(), card.end(), 0.0f);
                if (device->getRenderFifo (s).channels > 0)
                    AggregateDevice::Fifo::renderCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &device->getRenderFifo (s));
                take (static_cast<size_t> (s));
            }
            AggregateDevice::virtualEndpointCallback (device.get(), streamEndpoint, 2, card.data(), 2 * block);
            take (4);
            AggregateDevice::virtualEndpointCallback (device.get(), chatRecordingEndpoint, 2, card.data(), 2 * block);
            take (5);
            for (int c = 0; keep && c < 2; ++c)
                scratch.copyFrom (c, at, mixer->scratchBuffer, c, 0, block);
        }
    }

    testsupport::TemporaryHome home;
    testsupport::NullPcms pcms;
    ApplicationSettings settings;
    testsupport::FakeAudioSystem cards;
    testsupport::FakeSessionChannels session;
    std::map<int, HidDeviceInfo> hid;
    AudioEngineParams params;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread playerThread { "MixerTickPlayer" };
    FilePlayer filePlayer { playerThread, formats };
    SmartPads pads;
    SoundPads soundPads { pads, formats, params };
    MixerPads mixerPads { pads, formats, params };
    EffectsPads<16> effectsPads { pads };
    MultiTrackRecorder recorder { home.getHome().getFullPathName(), playerThread, formats, 15, true };
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<AudioIODevices> ioDevices;
    std::unique_ptr<AggregateDevice> device;

    int block = 0;
    std::int64_t period = 0;
    int missedTicks = 0;
    std::array<juce::AudioBuffer<float>, 6> outputs; // headphones 1 to 4, stream, chat
    juce::AudioBuffer<float> scratch;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const juce::File folder { juce::String (argv[1]) };
    juce::ScopedJuceInitialiser_GUI framework;
    bool ok = true;
    {
        Harness h (true);
        // Six seconds for the rings' controllers to settle, one second kept.
        const auto second = static_cast<int> (rate) / h.block;
        h.run (7 * second, 6 * second);
        const char* names[] = { "headphone1.wav", "headphone2.wav", "headphone3.wav", "headphone4.wav", "stream.wav", "chat.wav" };
        for (size_t i = 0; i < 6; ++i)
            ok = write (folder.getChildFile (names[i]), h.outputs[i]) && ok;
        ok = ok && h.missedTicks == 0;
    }
    {
        Harness h (false);
        const auto second = static_cast<int> (rate) / h.block;
        h.run (2 * second, second);
        ok = write (folder.getChildFile ("absent-stream.wav"), h.outputs[4]) && ok;
        ok = write (folder.getChildFile ("absent-scratch.wav"), h.scratch) && ok;
        ok = ok && h.missedTicks == 0;
    }
    return ok ? 0 : 1;
}
