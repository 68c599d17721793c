#pragma once

#include "Sync.h"
#include "SyncMessageCheck.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstdint>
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

    /** Told, on the message thread, that the tree adopted a new root: before the tree's change
        listeners hear it. Registering and removing cost the same however many there are, so the
        typed properties of thousands of records can each hold one. */
    class RootListener
    {
    public:
        virtual ~RootListener() = default;
        virtual void rootChanged() = 0;

    private:
        friend class SyncTree;
        size_t slot = 0;             // place in the tree's list
        std::uint64_t toldAt = 0;    // the announcement this listener last heard (or was added in)
    };

    void addRootListener (RootListener* listener);
    void removeRootListener (RootListener* listener);

    /** The n-th child of the given type under parent, or an invalid tree. Asking for every n under
        one parent costs one pass over its children in all: the children of the type are listed once
        and the list is kept until the parent's children change. Message thread. */
    juce::ValueTree findNthChildOfType (const juce::ValueTree& parent, const juce::Identifier& type, int n);

    /** The walk of a node path: from start, the first child of each type in turn, appended when
        missing. Invalid when start is. */
    static juce::ValueTree walkCreating (juce::ValueTree start,
                                         std::vector<juce::Identifier>::const_iterator first,
                                         std::vector<juce::Identifier>::const_iterator last);

protected:
    bool synced = false;   // a full sync has been adopted since the transport last lost its active connection
    juce::ValueTree root;  // replaced as a whole by every full sync
    std::unique_ptr<Sync> sync;   // present from the first adopted root on

    /** Tells every root listener (each once) and then the change listeners that a new root was
        adopted; asynchronous, on the message thread. */
    void announceNewRoot();

private:
    void tellRootListeners();

    class Announcer;
    class ChildList;

    std::vector<RootListener*> rootListeners;
    std::uint64_t announcements = 0;
    std::unique_ptr<Announcer> announcer;
    std::unique_ptr<ChildList> childList;

    JUCE_DECLARE_NON_COPYABLE (SyncTree)
};
