#pragma once

#include "AggregateDeviceFifo.h"
#include "SampleRing.h"

#include <array>

/** The process-wide rings and sample planes between the aggregate device's clock and the devices it
    does not own as slots: one stereo ring per virtual endpoint, the monitor output's stereo ring and
    its mono input ring (ten exchange buffers), the second-output ring of the streaming console, and
    the planes the mixer reads the virtual inputs from and writes the virtual and monitor outputs to.
    Built once, before the first aggregate device; the aggregate device zeroes the planes when it is
    built. Each ring has one producer and one consumer (see SampleRing). */
struct AudioExchangeBuffers
{
    using Plane = std::array<float, SampleRing::capacity>;
    using PlanePair = std::array<Plane, 2>;

    /** Endpoints 0 and 1 are read by the driver (program to driver), 2 to 7 written by it. */
    std::array<SampleRing, 8> endpointRings;
    SampleRing monitorOutput { 2 };
    SampleRing monitorInput { 1 };
    AggregateDevice::Fifo secondOutput;

    /** By id: the input planes of 7 to 12, the output planes of 8, 13 and 15. */
    std::array<PlanePair, 16> inputPlanes {};
    std::array<PlanePair, 16> outputPlanes {};

    void zeroPlanes();

    static AudioExchangeBuffers& get();

private:
    AudioExchangeBuffers() = default;
};
