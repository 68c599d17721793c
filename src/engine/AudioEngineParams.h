#pragma once

#include <sync/Property_Base.h>

#include <cstdint>

/** The engine's shared audio observables: the rate and the block size every stage prepares for.
    Set on the message thread while the audio clock is stopped. */
struct AudioEngineParams
{
    LocalProperty<double> sampleRate { 0.0 };      // Hz; 0 until the device clock runs
    LocalProperty<std::uint64_t> blockSize { 0 };  // frames per block
};
