#pragma once

#include "ConsolePeer.h"
#include "MemoryConnection.h"

#include <sync/SyncMultiClient.h>

#include <memory>

namespace testsupport
{
/** A client mirror joined to a console peer over one in-memory link. `connect` brings the link up,
    which activates it, requests the full sync and adopts the peer's answer; then the tree's change
    message is delivered by running the message loop. */
struct ConsoleRig
{
    explicit ConsoleRig (juce::ValueTree consoleState);

    /** Brings the link up and waits until the adopted root has been announced. */
    bool connect();

    /** Messages the client sent after the full-sync request. */
    size_t changesSentByClient() const { return link->sent.empty() ? 0 : link->sent.size() - 1; }

    SyncMultiClient client;
    std::shared_ptr<MemoryConnection> link = std::make_shared<MemoryConnection>();
    ConsolePeer peer;
};

/** Builds a tree from nested types and properties, for tests: node ("TYPE", {{"prop", value}}, {children}). */
juce::ValueTree node (const juce::Identifier& type,
                      std::initializer_list<std::pair<juce::Identifier, juce::var>> properties = {},
                      std::initializer_list<juce::ValueTree> children = {});
} // namespace testsupport
