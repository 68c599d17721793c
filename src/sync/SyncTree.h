#pragma once

#include "Sync.h"
#include "SyncMessageCheck.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

/** The application's mirror of a console's whole state. A full sync from the console replaces the
    root; change messages from it are applied to the root; every change of the root is encoded by
    `sync` and handed to `send`. After adopting a new root the tree sends its change message
    (asynchronously, on the message thread), on which every typed property and indexed record finds
    its node again. Message thread only. */
class SyncTree : public juce::ChangeBroadcaster
{
public:
    SyncTree();
    ~SyncTree() override;

    /** Hands one encoded message to the transport. */
    virtual void send (const void* data, size_t size) = 0;

    /** Whether outgoing changes wait for the first full sync. */
    virtual bool holdUntilFullSync() const = 0;

    /** Applies one message from the peer: answers a full-sync request, adopts a full sync, applies a
        change. A message that fails the bounds check is dropped whole and its reason returned. */
    SyncMessageCheck::Result receive (const void* data, size_t size);

    /** Sends the whole root as a full sync, under the same hold and echo rules as a change. */
    void sendFullSync();

    bool isSynced() const noexcept { return synced; }
    const juce::ValueTree& getRoot() const noexcept { return root; }
    Sync* getSync() noexcept { return sync.get(); }

    /** The walk of a node path: from start, the first child of each type in turn, appended when
        missing. Invalid when start is. */
    static juce::ValueTree walkCreating (juce::ValueTree start,
                                         std::vector<juce::Identifier>::const_iterator first,
                                         std::vector<juce::Identifier>::const_iterator last);

protected:
    bool synced = false;   // a full sync has been adopted since the transport last lost its active connection
    juce::ValueTree root;  // replaced as a whole by every full sync
    std::unique_ptr<Sync> sync;   // present from the first adopted root on

private:
    JUCE_DECLARE_NON_COPYABLE (SyncTree)
};
