#pragma once

#include "SyncPropertyBase.h"
#include "SyncPropertyCache.h"
#include "SyncValueConversion.h"

#include <type_traits>

/** The identifier, child index and default value that the short form `SyncProperty<T> (tree, path)`
    fixes for a type, given by a specialisation with `identifier()`, `childIndex` and `defaultValue()`
    where the type's tree properties are declared. Types without one have no short form. */
template <typename T>
struct SyncPropertyShortForm
{
};

/** A typed view of one tree property with a cache that any thread may read and write.

    `get`, `setAsync`, `add`, `subtract` and `toggle` may run on any thread: they touch only the
    cache (a reader-writer lock) and trigger the updater, which coalesces any number of calls into
    one tree write per message-loop pass with the latest cached value. Everything else runs on the
    message thread. A change from the console cancels a pending deferred write: the console wins.
*/
template <typename T>
class SyncProperty : public SyncPropertyBase<T>,
                     public juce::AsyncUpdater
{
public:
    using Base = SyncPropertyBase<T>;
    using Listener = typename Base::Listener;

    SyncProperty (SyncTree* syncTree, int index, std::vector<juce::Identifier> nodePath,
                  juce::Identifier propertyName, T defaultVal)
        : Base (syncTree, index, std::move (nodePath), std::move (propertyName), std::move (defaultVal))
    {
        if (this->tree->getRoot().isValid())
            this->rebind();
        else
            cache.storeFromTree (readFromTree());
    }

    /** An unindexed view. */
    SyncProperty (SyncTree* syncTree, std::vector<juce::Identifier> nodePath, juce::Identifier propertyName,
                  T defaultVal = T())
        : SyncProperty (syncTree, -1, std::move (nodePath), std::move (propertyName), std::move (defaultVal))
    {
    }

    /** The short form of a type whose identifier, child index and default are fixed (see
        SyncPropertyShortForm). */
    template <typename U = T>
        requires requires { SyncPropertyShortForm<U>::identifier(); }
    SyncProperty (SyncTree* syncTree, std::vector<juce::Identifier> nodePath)
        : SyncProperty (syncTree, SyncPropertyShortForm<U>::childIndex, std::move (nodePath),
                        SyncPropertyShortForm<U>::identifier(), SyncPropertyShortForm<U>::defaultValue())
    {
    }

    /** A pending deferred write is carried out before anything is torn down. */
    ~SyncProperty() override
    {
        handleUpdateNowIfNeeded();
        this->stopListening();
    }

    T get() const override { return cache.get(); }

    void setAsync (T value) override
    {
        cache.store (value);
        triggerAsyncUpdate();
    }

    void set (T value) override
    {
        cache.store (value);
        writeToTree();
    }

    void add (T n) override
    {
        if constexpr (std::is_same_v<T, int>)
        {
            cache.modify ([n] (int& v) { v += n; });
            triggerAsyncUpdate();
        }
    }

    void subtract (T n) override
    {
        if constexpr (std::is_same_v<T, int>)
        {
            cache.modify ([n] (int& v) { v -= n; });
            triggerAsyncUpdate();
        }
    }

    void toggle() override
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            cache.modify ([] (bool& v) { v = ! v; });
            triggerAsyncUpdate();
        }
    }

    void treeValueChanged (juce::ValueTree& treeNode, const juce::Identifier& property) override
    {
        if (treeNode != this->node || property != this->name)
            return;

        // Only a change from elsewhere cancels: the answer to this view's own write must not drop
        // a value that another thread stored meanwhile.
        const auto ownWrite = writingOwnValue;

        if (! ownWrite)
            cancelPendingUpdate();

        const T value = readFromTree();

        this->callListeners ([&] (Listener& l) { l.propertyWillChange (*this, value); });

        if (ownWrite)
            cache.storeFromOwnWrite (value, ownWriteGeneration);
        else
            cache.storeFromTree (value);

        this->callListeners ([&] (Listener& l) { l.propertyChanged (*this); });
    }

    void handleAsyncUpdate() override { writeToTree(); }

private:
    using Conversion = SyncValueConversion<T>;

    /** The tree's value; a missing or void property gets the default, also written into the node. */
    T readFromTree()
    {
        if (! this->node.isValid())
            return this->defaultValue;

        if (const auto* stored = this->node.getPropertyPointer (this->name); stored != nullptr && ! stored->isVoid())
            return Conversion::fromVar (*stored);

        this->node.setProperty (this->name, Conversion::toVar (this->defaultValue), nullptr);
        return this->defaultValue;
    }

    void writeToTree()
    {
        if (! this->node.isValid())
            return;

        const auto [value, generation] = cache.snapshot();

        const auto previousWriting = writingOwnValue;
        const auto previousGeneration = ownWriteGeneration;
        writingOwnValue = true;
        ownWriteGeneration = generation;

        this->node.setProperty (this->name, Conversion::toVar (value), nullptr);

        writingOwnValue = previousWriting;
        ownWriteGeneration = previousGeneration;
    }

    SyncPropertyCache<T> cache;          // any thread; its own reader-writer lock
    bool writingOwnValue = false;        // message thread: inside this view's own tree write
    uint64_t ownWriteGeneration = 0;     // message thread: the cache generation being written

    JUCE_DECLARE_NON_COPYABLE (SyncProperty)
};
