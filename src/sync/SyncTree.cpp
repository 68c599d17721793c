#include "SyncTree.h"

namespace
{
constexpr uint8_t fullSyncType = 2;
} // namespace

SyncTree::SyncTree() = default;

SyncTree::~SyncTree()
{
    // The encoder listens to the root; let it go before anything else of the tree.
    sync.reset();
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
        sendChangeMessage();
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
