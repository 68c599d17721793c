#include "AggregateDeviceServerWatch.h"

AggregateDevice::ServerWatch::ServerWatch (AggregateDevice& o, std::vector<std::shared_ptr<platform::audio::PipeWireConnection>> c)
    : owner (o), connections (std::move (c))
{
    for (auto& connection : connections)
        connection->addListener (this);
}

AggregateDevice::ServerWatch::~ServerWatch()
{
    // Each listener goes under its loop's lock: a restore being reported ends before this returns.
    for (auto& connection : connections)
        connection->removeListener (this);
    cancelPendingUpdate();
}

void AggregateDevice::ServerWatch::connectionRestored()
{
    triggerAsyncUpdate();
}

void AggregateDevice::ServerWatch::handleAsyncUpdate()
{
    ++rebuilds;
    owner.rebuildDeviceSet (owner.settings.outputDevice.get());
}
