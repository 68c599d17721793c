#pragma once

#include "PipeWireCards.h"
#include "PipeWireDefaultDevices.h"

#include <platform/audio/VirtualDriver.h>

#include <memory>

namespace platform::audio
{
/** What the audio engine runs on, chosen once at its start: a PipeWire server when one answers on the
    user's socket (the virtual endpoints become its nodes and its default devices can be taken over),
    else the sound cards directly through ALSA with no virtual driver (the virtual ids stay unmapped).
    The choice is said once in the log. */
struct AudioServerChoice
{
    /** The virtual driver to give the client: PipeWire's, or none. */
    std::unique_ptr<VirtualDriver> driver;
    /** The sound cards the server holds, streamed through it; null without a server. */
    std::shared_ptr<PipeWireCards> cards;
    /** The server's default devices; null without a server. */
    std::unique_ptr<PipeWireDefaultDevices> defaults;
    /** The connection of the endpoints' streams, and one for the defaults: a round trip on a core
        whose streams the session manager is still setting up can wait for it without end, and
        reading the defaults needs round trips. Null without a server. */
    std::shared_ptr<PipeWireConnection> connection, controlConnection;

    bool onPipeWire() const { return connection != nullptr; }

    /** The choice at the program's start, said once in the log. */
    static AudioServerChoice choose();
    /** The server when one answers now, else no connection; said nowhere. With needDefaults, a
        server counts only once its session manager has made the default devices' metadata (as when
        looking again for a server that was not there at start: the two start apart). May block for
        a connection's round-trip time-out. */
    static AudioServerChoice connectIfRunning (bool needDefaults = false);
};
} // namespace platform::audio
