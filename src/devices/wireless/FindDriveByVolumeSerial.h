#pragma once

#include <platform/volumes/VolumeSystem.h>

#include <juce_core/juce_core.h>

/** The root path of the first mounted volume whose serial number equals the value of serialText, read
    as a 32-bit hexadecimal number (characters that are not hexadecimal digits are skipped), or "" when
    none does. A volume whose serial number cannot be read never matches, so neither does a text whose
    value is 0. Used to find the storage of a transmitter from its volume serial number; any thread. */
juce::String findDriveByVolumeSerial (platform::VolumeSystem& volumes, const juce::String& serialText);
