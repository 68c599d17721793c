#pragma once

#include "KsRenderDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <string>

/** A sound card's playback PCM as an audio device of the framework's device manager: the monitor
    output. It streams with the render devices' code; the framework's callback runs on the device's
    worker thread, after the warm-up buffers, and is only changed while the worker is stopped. */
class MonitorDevice final : public juce::AudioIODevice
{
public:
    /** Opens the playback stream at 48000 Hz: channels, period frames; null on failure, error says why. */
    using StreamOpener = std::function<std::unique_ptr<platform::audio::PcmStream> (unsigned channels, unsigned frames, std::string& error)>;

    /** pcmName: the ALSA name of the card's PCM; channels: the endpoint's count (2 when unknown). */
    MonitorDevice (const juce::String& name, const juce::String& typeName, std::string pcmName, int channels);
    /** A device whose stream comes from the opener (a sound server's sink). */
    MonitorDevice (const juce::String& name, const juce::String& typeName, StreamOpener opener, int channels);
    ~MonitorDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 240, 480, 960 }; }
    int getDefaultBufferSize() override { return 480; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return device != nullptr; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 2 * bufferSize; }
    int getInputLatencyInSamples() override { return 0; }

private:
    static void render (float* samples, unsigned count, double rateRatio, void* context);

    StreamOpener opener;
    int channels;
    int bufferSize = 0;
    juce::BigInteger activeOutputs;
    juce::String lastError;
    juce::AudioBuffer<float> planar;
    std::unique_ptr<KsRenderDevice> device;
    juce::AudioIODeviceCallback* callback = nullptr;
};
