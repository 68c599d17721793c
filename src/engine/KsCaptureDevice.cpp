#include "KsCaptureDevice.h"

#include "KsSampleConversions.h"

#include <platform/audio/RealtimeScope.h>

KsCaptureDevice::KsCaptureDevice (std::unique_ptr<platform::audio::PcmStream> p, KsDeviceCallback cb, void* ctx)
    : KsDevice (std::move (p), cb, ctx)
{
}

KsCaptureDevice::~KsCaptureDevice()
{
    // The worker calls processBuffer: it must end before this part of the device goes.
    stop();
}

platform::audio::PcmStream::Transfer KsCaptureDevice::processBuffer (bool silent, int timeoutMs)
{
    // The transfer waits for the card, by design of this thread; what follows is real-time work.
    const auto result = pcm->read (bytes.data(), timeoutMs);
    if (result != platform::audio::PcmStream::Transfer::done || silent || callback == nullptr)
        return result;

    const platform::audio::RealtimeScope realtime;

    switch (pcm->getFormat())
    {
        case platform::audio::PcmFormat::s16: KsSampleConversions::int16ToFloat (bytes.data(), floats.data(), floats.size()); break;
        case platform::audio::PcmFormat::s24Packed: KsSampleConversions::int24ToFloat (bytes.data(), floats.data(), floats.size()); break;
        case platform::audio::PcmFormat::s32: KsSampleConversions::int32ToFloat (bytes.data(), floats.data(), floats.size()); break;
    }
    callback (floats.data(), getBufferSamples(), estimate.getRatio(), context);
    return result;
}
