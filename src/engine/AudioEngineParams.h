#pragma once

#include <sync/Property_Base.h>

#include <cstdint>

/** The engine's audio format record: the rate and the block size that every stage prepares for. The
    engine owns it and hands it to the aggregate device, the mixer, the strips and the pad engines; the
    aggregate device sets the rate once (48000 Hz) and publishes each new block size while it holds its
    device-set lock, so handlers that reallocate never race a mix tick. Message thread. */
struct AudioEngineParams
{
    LocalProperty<double> sampleRate { 0.0 };      // Hz; 0 until the aggregate device sets it
    LocalProperty<std::uint64_t> blockSize { 0 };  // frames per block; 0 while no clock runs
};
