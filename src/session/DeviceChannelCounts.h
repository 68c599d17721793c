#pragma once

#include <hid/HidDeviceInfo.h>
#include <platform/audio/AudioSystem.h>

#include <optional>

/** Input channels of one of the maker's devices: 0 without information, 2 for a wireless receiver,
    else the channels of the capture endpoint its audio interface finds (0 when none). */
int getDeviceInputChannelCount (platform::audio::AudioSystem& system, std::optional<HidDeviceInfo> info);

/** Output channels: as the inputs, with the render endpoint; a wireless receiver has none. */
int getDeviceOutputChannelCount (platform::audio::AudioSystem& system, std::optional<HidDeviceInfo> info);
