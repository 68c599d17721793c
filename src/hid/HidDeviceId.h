#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The 32-bit id under which the registry keeps a device: FNV-1a over the UTF-8 text
    "<vendor>#<product>#<serial>" (decimal ids), truncated to 32 bits. Stable across runs, so the
    session and the firmware updaters can predict it. */
int makeHidDeviceId (std::uint16_t vendorId, std::uint16_t productId, const juce::String& serialNumber);
