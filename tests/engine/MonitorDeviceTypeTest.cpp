/*
 * Plays a constant signal through a monitor output opened by juce::AudioDeviceManager and checks
 * the exact samples that reach the PCM's raw file. The test thread polls the callback's counter
 * while the device runs, which is why that counter is atomic. The device is closed before the file
 * is read, so nothing is still writing to it.
 */
#include <engine/MonitorDeviceType.h>

#include <support/NullPcms.h>
#include <support/SoundFixture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
/** Plays 0.5 on every channel; counts its calls. */
struct HalfScale final : juce::AudioIODeviceCallback
{
    std::atomic<int> calls { 0 };

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::fill (outputs[c], 0.5f, numSamples);
        // Counted after the fill, so a count of 8 means eight buffers were completely written.
        calls.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};
} // namespace

// The framework's device manager opens a monitor output by its render-list name; what its callback
// plays lands in the card's PCM after the warm-up buffers.
TEST (MonitorDeviceType, DeviceManagerPlaysIntoTheRenderListsPcm)
{
    testsupport::NullPcms pcms;
    testsupport::SoundFixture fixture;
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<MonitorDeviceType> (*fixture.system, [] (const auto&) { return std::string ("mixora_render"); }));
    manager.setCurrentAudioDeviceType (MonitorDeviceType::typeName, false);

    auto* type = manager.getCurrentDeviceTypeObject();
    ASSERT_NE (type, nullptr);
    // JUCE requires a scan before a device type is asked for its names.
    type->scanForDevices();
    const auto names = type->getDeviceNames (false);
    juce::StringArray listed;
    for (const auto& e : AudioIODevices::renderList (*fixture.system))
        listed.add (e.name);
    ASSERT_FALSE (names.isEmpty());
    EXPECT_EQ (names, listed);
    EXPECT_TRUE (type->getDeviceNames (true).isEmpty());

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = names[0];
    setup.sampleRate = 48000.0;
    setup.bufferSize = 240;
    setup.useDefaultOutputChannels = true;
    // An empty string means the device opened; otherwise the string is the error text.
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, false), juce::String());
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), names[0]);

    HalfScale callback;
    manager.addAudioCallback (&callback);
    // The deadline turns a device that never calls back into a failed assertion below instead of a
    // hang.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (callback.calls.load() < 8 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // The callback is declared after the manager and so is destroyed first; it has to be
    // unregistered before that.
    manager.removeAudioCallback (&callback);
    manager.closeAudioDevice();
    ASSERT_GE (callback.calls.load(), 8);

    // Stereo S24_3LE, the first format the PCM takes: 0.5 x 8388607.5 truncated. The warm-up buffers are
    // silent, and so is what the manager played before the callback was added.
    juce::MemoryBlock out;
    pcms.file ("out.raw").loadFileAsData (out);
    const auto* bytes = static_cast<const std::uint8_t*> (out.getData());
    // Joins three little-endian bytes without sign extension, which is enough for a positive
    // level: FF FF 3F gives 4194303.
    const auto sample = [bytes] (size_t i) { return bytes[3 * i] | bytes[3 * i + 1] << 8 | bytes[3 * i + 2] << 16; };
    const size_t samples = out.getSize() / 3;
    size_t firstLoud = 0;
    while (firstLoud < samples && sample (firstLoud) == 0)
        ++firstLoud;
    EXPECT_GE (firstLoud, size_t { KsDevice::warmUpBuffers } * 240 * 2);
    // 480 samples are one stereo buffer of 240 frames, so four buffers in a row must hold the
    // exact value.
    ASSERT_GE (samples, firstLoud + 4 * 480);
    for (size_t i = firstLoud; i < firstLoud + 4 * 480; ++i)
        ASSERT_EQ (sample (i), 4194303) << i;
}
