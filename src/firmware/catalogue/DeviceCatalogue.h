#pragma once

#include "SupportedDevice.h"

#include <list>

/** The process-wide device catalogue: empty until start-up merges the supported-device table into it.
    Message thread; read-only after start-up. */
extern std::list<SupportedDevice> deviceCatalogue;

/** Replaces the catalogue with a copy of devices (in order), then rebuilds supportedUsbDevices from it:
    for each catalogue entry, the first built-in USB row with the same product id (vendor ignored). */
void mergeSupportedDevices (const std::list<SupportedDevice>& devices);

/** A copy of the first entry for productId; none when the catalogue has no entry for it. */
std::optional<SupportedDevice> findCatalogueEntry (std::uint16_t productId);

/** Whether name (an audio endpoint's name) holds the display name of a catalogue entry, letter case
    as it is; entries without a name never match. Read-only: safe on any thread after start-up. */
bool isKnownDeviceName (const juce::String& name);
