#include "KsRenderDevice.h"

#include "KsSampleConversions.h"

#include <platform/audio/RealtimeScope.h>

#include <algorithm>

KsRenderDevice::KsRenderDevice (std::unique_ptr<platform::audio::PcmStream> p, KsDeviceCallback cb, void* ctx)
    : KsDevice (std::move (p), cb, ctx)
{
}

KsRenderDevice::~KsRenderDevice()
{
    // The worker calls processBuffer: it must end before this part of the device goes.
    stop();
}

platform::audio::PcmStream::Transfer KsRenderDevice::processBuffer (bool silent, int timeoutMs)
{
    {
        const platform::audio::RealtimeScope realtime;
        if (silent || callback == nullptr)
            std::fill (floats.begin(), floats.end(), 0.0f);
        else
            callback (floats.data(), getBufferSamples(), estimate.getRatio(), context);

        switch (pcm->getFormat())
        {
            case platform::audio::PcmFormat::s16: KsSampleConversions::floatToInt16 (floats.data(), bytes.data(), floats.size()); break;
            case platform::audio::PcmFormat::s24Packed: KsSampleConversions::floatToInt24 (floats.data(), bytes.data(), floats.size()); break;
            case platform::audio::PcmFormat::s32: KsSampleConversions::floatToInt32 (floats.data(), bytes.data(), floats.size()); break;
        }
    }
    // The transfer waits for the card, by design of this thread.
    return pcm->write (bytes.data(), timeoutMs);
}
