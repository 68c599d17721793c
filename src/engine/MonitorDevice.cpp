/*
 * Plays a device manager callback's audio through a KsRenderDevice. open obtains the stream and
 * sizes the planar buffer, start hands over the callback and restarts the worker, and render then
 * lets the callback fill planar and interleaves it into the worker's samples. The callback pointer
 * is shared with the worker without a lock, which holds only because start and stop change it
 * while the worker is stopped.
 */
#include "MonitorDevice.h"

#include <platform/audio/AlsaPcm.h>
#include <platform/audio/RealtimeScope.h>

#include <algorithm>
#include <utility>

MonitorDevice::MonitorDevice (const juce::String& deviceName, const juce::String& deviceTypeName, std::string pcm, int channelCount)
    : MonitorDevice (
        deviceName, deviceTypeName,
        [pcmName = std::move (pcm)] (unsigned count, unsigned frames, std::string& error) -> std::unique_ptr<platform::audio::PcmStream> {
            return platform::audio::AlsaPcm::open (pcmName, platform::audio::DataFlow::render, 48000, count, frames, error);
        },
        channelCount)
{
}

// A count of 0 or less becomes 2, so render never divides by zero.
MonitorDevice::MonitorDevice (const juce::String& deviceName, const juce::String& deviceTypeName, StreamOpener streamOpener, int channelCount)
    : juce::AudioIODevice (deviceName, deviceTypeName), opener (std::move (streamOpener)), channels (channelCount > 0 ? channelCount : 2)
{
}

MonitorDevice::~MonitorDevice()
{
    // The render device holds a raw pointer to this object, so it has to go before the members
    // that render uses.
    close();
}

juce::StringArray MonitorDevice::getOutputChannelNames()
{
    juce::StringArray names;
    for (int i = 0; i < channels; ++i)
        names.add ("Output " + juce::String (i + 1));
    return names;
}

int MonitorDevice::getCurrentBitDepth()
{
    if (device == nullptr)
        return 0;
    switch (device->getFormat())
    {
        case platform::audio::PcmFormat::s16: return 16;
        case platform::audio::PcmFormat::s24Packed: return 24;
        case platform::audio::PcmFormat::s32: return 24; // 24 valid bits in a 32-bit container
    }
    return 0;
}

juce::String MonitorDevice::open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double sampleRate, int bufferSizeSamples)
{
    close();
    // A rate of 0 or less counts as no preference and passes; 44100 is refused, by which time the
    // previous stream is already closed.
    if (sampleRate > 0.0 && ! juce::approximatelyEqual (sampleRate, 48000.0))
        return lastError = "Only 48000 Hz is supported";

    bufferSize = bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize();
    std::string error;
    auto pcm = opener (static_cast<unsigned> (channels), static_cast<unsigned> (bufferSize), error);
    if (pcm == nullptr)
        return lastError = juce::String (error.empty() ? "The output could not be opened" : error);

    // Keeps only the bits of existing channels: a mask with bits 0 to 3 set becomes bits 0 and 1
    // on a stereo device.
    activeOutputs = outputChannels.getBitRange (0, channels);
    planar.setSize (channels, bufferSize);
    device = std::make_unique<KsRenderDevice> (std::move (pcm), &MonitorDevice::render, this);
    device->setName (getName());
    lastError = {};
    return {};
}

void MonitorDevice::close()
{
    stop();
    device.reset();
}

void MonitorDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (device == nullptr || newCallback == nullptr)
        return;
    // The previous callback gets its audioDeviceStopped before the new one is prepared, and the
    // new one is prepared before the worker can call it.
    stop();
    newCallback->audioDeviceAboutToStart (this);
    callback = newCallback;
    device->restart();
}

void MonitorDevice::stop()
{
    // The worker stops first, so no render is using the callback when it is told. The exchange
    // clears the pointer, so a repeated stop or a later close does not notify it twice.
    if (device != nullptr)
        device->stop();
    if (auto* old = std::exchange (callback, nullptr))
        old->audioDeviceStopped();
}

void MonitorDevice::render (float* samples, unsigned count, double, void* context)
{
    auto& self = *static_cast<MonitorDevice*> (context);
    // count covers the samples of all channels: 960 on a stereo device are 480 frames.
    const int frames = static_cast<int> (count) / self.channels;
    if (self.callback == nullptr || frames > self.planar.getNumSamples())
    {
        std::fill (samples, samples + count, 0.0f);
        return;
    }

    // A channel the callback leaves unwritten then plays silence, not the previous block.
    self.planar.clear();
    const juce::AudioIODeviceCallbackContext callbackContext;
    {
        // JUCE's device manager locks its callback list around each block; other threads take that
        // lock only while a callback is added or removed or the device starts or stops.
        const platform::audio::RealtimeAllowance managersCallbackLock;
        self.callback->audioDeviceIOCallbackWithContext (nullptr, 0, self.planar.getArrayOfWritePointers(), self.channels, frames, callbackContext);
    }
    for (int c = 0; c < self.channels; ++c)
    {
        const float* in = self.planar.getReadPointer (c);
        const bool active = self.activeOutputs[c];
        // Frame 3 of channel 1 on a stereo device lands in samples[3 * 2 + 1], that is samples[7].
        // Inactive channels are written as zeros, so no old samples remain there.
        for (int i = 0; i < frames; ++i)
            samples[i * self.channels + c] = active ? in[i] : 0.0f;
    }
}
