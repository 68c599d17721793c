/*
 * Two paths end in handleAsyncUpdate on the message thread. The search thread leaves the first
 * server it finds in found and ends, while a restored connection only triggers the update. The
 * handler adopts a found server if there is one and otherwise rebuilds the device set.
 */
#include "AggregateDeviceServerWatch.h"

#include <chrono>
#include <pthread.h>

AggregateDevice::ServerWatch::ServerWatch (AggregateDevice& o, std::vector<std::shared_ptr<platform::audio::PipeWireConnection>> c)
    : owner (o)
{
    watch (std::move (c));
}

AggregateDevice::ServerWatch::ServerWatch (AggregateDevice& o, Finder findServer) : owner (o)
{
    searchThread = std::thread ([this, findServer = std::move (findServer)] { searchLoop (findServer); });
}

AggregateDevice::ServerWatch::~ServerWatch()
{
    {
        std::lock_guard guard (searchLock);
        exitRequested = true;
    }
    searchWake.notify_all();
    if (searchThread.joinable())
        searchThread.join();

    // Each listener goes under its loop's lock: a restore being reported ends before this returns.
    for (auto& connection : connections)
        connection->removeListener (this);
    // Comes last, since the search thread and the listeners could each post an update until they
    // were stopped above.
    cancelPendingUpdate();
}

void AggregateDevice::ServerWatch::watch (std::vector<std::shared_ptr<platform::audio::PipeWireConnection>> c)
{
    connections = std::move (c);
    for (auto& connection : connections)
        connection->addListener (this);
}

void AggregateDevice::ServerWatch::searchLoop (Finder findServer)
{
    pthread_setname_np (pthread_self(), "SoundServerWatch");

    std::unique_lock guard (searchLock);
    for (;;)
    {
        if (searchWake.wait_for (guard, std::chrono::milliseconds (serverRetryMs), [this] { return exitRequested; }))
            return;

        // The finder runs unlocked, so the destructor can set exitRequested meanwhile. Its join
        // still waits for this call to return, and the check below then discards the result.
        guard.unlock();
        auto choice = findServer();
        guard.lock();

        if (exitRequested)
            return;
        if (choice.onPipeWire())
        {
            found = std::move (choice);
            triggerAsyncUpdate();
            return;
        }
    }
}

void AggregateDevice::ServerWatch::connectionRestored()
{
    triggerAsyncUpdate();
}

void AggregateDevice::ServerWatch::handleAsyncUpdate()
{
    std::optional<platform::audio::AudioServerChoice> arrived;
    {
        std::lock_guard guard (searchLock);
        // Swapping empties found, so a later update takes the rebuild path.
        arrived.swap (found);
    }

    if (arrived.has_value())
    {
        if (searchThread.joinable())
            searchThread.join();   // it ended with the find
        // Copied first, as the choice is moved away on the next line.
        auto cards = arrived->cards;
        owner.adoptSoundServer (std::move (*arrived));
        if (cards != nullptr)
            watch (cards->getConnections());
        return;
    }

    // Restores that come in before this runs share one pending update and count as one rebuild.
    ++rebuilds;
    owner.rebuildDeviceSet (owner.settings.outputDevice.get());
}
