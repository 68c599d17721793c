#pragma once

#include "KsDevice.h"

/** A sound card's capture PCM: hands each buffer it has read to the callback. */
class KsCaptureDevice final : public KsDevice
{
public:
    KsCaptureDevice (std::unique_ptr<platform::audio::PcmStream> pcm, KsDeviceCallback callback, void* context);
    ~KsCaptureDevice() override;

private:
    platform::audio::PcmStream::Transfer processBuffer (bool silent, int timeoutMs) override;
};
