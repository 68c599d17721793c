#pragma once

#include "KsDevice.h"

/** A sound card's playback PCM: asks the callback for each buffer it is about to play. */
class KsRenderDevice final : public KsDevice
{
public:
    KsRenderDevice (std::unique_ptr<platform::audio::PcmStream> pcm, KsDeviceCallback callback, void* context);
    ~KsRenderDevice() override;

private:
    platform::audio::PcmStream::Transfer processBuffer (bool silent, int timeoutMs) override;
};
