#pragma once

class HidDevices;

/** What a USB microphone's on-device processing is, from its product id and firmware version: whether
    it has the processing at all, its generation, how its blocks are addressed and how the exciter and
    bass enhancer carry their values. Each looks the device up in the registry and answers false or 0
    for a device that is absent or not the maker's. Any thread. */

/** Whether the device's processing blocks can be read and written. */
bool isOstrelFxCapable (const HidDevices& registry, int deviceId);
/** 1 or 2 for a device with processing (also some that are not capable), 0 otherwise; the generation
    a compressor record read from the device takes. */
int ostrelFxGeneration (const HidDevices& registry, int deviceId);
/** Field commands instead of whole blocks; also selects the gate's 1.31 words (16.16 otherwise). */
bool usesIndexedOstrelFxAccess (const HidDevices& registry, int deviceId);
/** One-byte exciter and bass-enhancer values (otherwise table words lead them). */
bool usesCompactOstrelFxFields (const HidDevices& registry, int deviceId);
