#pragma once

#include <sync/Property_Base.h>

/** A device record's mirror of one audio-endpoint controller's observables. */
struct InputEndpointState
{
    LocalProperty<float> level { 0.0f };     // endpoint volume, dB
    LocalProperty<float> minLevel { 0.0f };  // lower end of the volume range, dB
    LocalProperty<float> maxLevel { 0.0f };  // upper end, dB
    LocalProperty<float> levelStep { 1.0f }; // volume increment, dB
    LocalProperty<bool> available { false }; // open, with a hardware volume control
};
