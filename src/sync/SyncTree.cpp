#include "SyncTree.h"

namespace
{
constexpr uint8_t fullSyncType = 2;
} // namespace

/** Posts the root listeners' announcement ahead of the change message. */
class SyncTree::Announcer : public juce::AsyncUpdater
{
public:
    explicit Announcer (SyncTree& t) : tree (t) {}
    ~Announcer() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { tree.tellRootListeners(); }

private:
    SyncTree& tree;
};

/** The children of one type under one parent, kept until that parent's children change. */
class SyncTree::ChildList : private juce::ValueTree::Listener
{
public:
    ~ChildList() override { forget(); }

    juce::ValueTree find (const juce::ValueTree& node, const juce::Identifier& childType, int n)
    {
        if (! node.isValid() || n < 0)
            return {};

        if (! (node == parent && childType == type && node.getNumChildren() == numChildren))
        {
            forget();
            parent = node;
            type = childType;
            numChildren = node.getNumChildren();
            children.clear();
            for (const auto& child : node)
                if (child.hasType (type))
                    children.push_back (child);
            parent.addListener (this);
        }

        return (size_t) n < children.size() ? children[(size_t) n] : juce::ValueTree();
    }

private:
    void forget()
    {
        parent.removeListener (this);
        parent = {};
        children.clear();
        numChildren = -1;
    }

    // Any change of the parent's own children makes the list stale; changes deeper down do not.
    void valueTreeChildAdded (juce::ValueTree& changedParent, juce::ValueTree&) override { changed (changedParent); }
    void valueTreeChildRemoved (juce::ValueTree& changedParent, juce::ValueTree&, int) override { changed (changedParent); }
    void valueTreeChildOrderChanged (juce::ValueTree& changedParent, int, int) override { changed (changedParent); }

    void changed (const juce::ValueTree& changedParent)
    {
        if (changedParent == parent)
            numChildren = -1;   // found again on the next look-up
    }

    juce::ValueTree parent;
    juce::Identifier type;
    int numChildren = -1;
    std::vector<juce::ValueTree> children;
};

SyncTree::SyncTree() : announcer (std::make_unique<Announcer> (*this)), childList (std::make_unique<ChildList>()) {}

SyncTree::~SyncTree()
{
    // The encoder listens to the root; let it go before anything else of the tree.
    sync.reset();
    announcer.reset();
    childList.reset();
}

void SyncTree::addRootListener (RootListener* listener)
{
    listener->slot = rootListeners.size();
    listener->toldAt = announcements;   // a listener added during an announcement is not told of it
    rootListeners.push_back (listener);
}

void SyncTree::removeRootListener (RootListener* listener)
{
    const auto slot = listener->slot;
    if (slot >= rootListeners.size() || rootListeners[slot] != listener)
        return;

    rootListeners[slot] = rootListeners.back();
    rootListeners[slot]->slot = slot;
    rootListeners.pop_back();
}

void SyncTree::announceNewRoot()
{
    announcer->triggerAsyncUpdate();
    sendChangeMessage();
}

void SyncTree::tellRootListeners()
{
    // Listeners come and go while they are told (records are made and dropped): each one present
    // when the announcement began is told once, from the most recently added on.
    const auto announcement = ++announcements;

    for (size_t i = rootListeners.size(); i-- > 0;)
    {
        if (i >= rootListeners.size())
            continue;

        auto* listener = rootListeners[i];
        if (listener->toldAt == announcement)
            continue;

        listener->toldAt = announcement;
        listener->rootChanged();
    }
}

juce::ValueTree SyncTree::findNthChildOfType (const juce::ValueTree& parent, const juce::Identifier& type, int n)
{
    return childList->find (parent, type, n);
}

SyncMessageCheck::Result SyncTree::receive (const void* data, size_t size)
{
    if (SyncMessageCheck::isFullSyncRequest (data, size))
    {
        sendFullSync();
        return SyncMessageCheck::Result::valid;
    }

    // JUCE's decoder trusts every count it reads: nothing reaches it before the bounds check.
    if (const auto check = SyncMessageCheck::checkMessage (data, size); check != SyncMessageCheck::Result::valid)
        return check;

    const auto isFullSync = static_cast<const uint8_t*> (data)[0] == fullSyncType;

    if (sync != nullptr && ! isFullSync)
        sync->lastReceived.replaceAll (data, size);

    auto target = root;
    juce::ValueTreeSynchroniser::applyChange (target, data, size, nullptr);

    if (target != root)
    {
        root = target;
        sync.reset();
        sync = std::make_unique<Sync> (root, *this);
        synced = true;
        announceNewRoot();
    }

    if (sync != nullptr)
        sync->lastReceived.reset();

    return SyncMessageCheck::Result::valid;
}

void SyncTree::sendFullSync()
{
    if (sync == nullptr)
        return;

    juce::MemoryOutputStream message (256);
    message.writeByte ((char) fullSyncType);
    root.writeToStream (message);
    sync->stateChanged (message.getData(), message.getDataSize());
}

juce::ValueTree SyncTree::walkCreating (juce::ValueTree start,
                                        std::vector<juce::Identifier>::const_iterator first,
                                        std::vector<juce::Identifier>::const_iterator last)
{
    auto node = start;

    for (auto type = first; node.isValid() && type != last; ++type)
    {
        auto child = node.getChildWithName (*type);

        if (! child.isValid())
        {
            child = juce::ValueTree (*type);
            node.appendChild (child, nullptr);
        }

        node = child;
    }

    return node;
}
