#pragma once

#include "SyncMessageCheck.h"
#include "SyncPropertyBase.h"
#include "SyncPropertyCache.h"
#include "SyncValueConversion.h"

/** The identifier and default value that the short form `SyncSignal<T> (tree, childIndex, path)`
    fixes for a type, given by a specialisation with `identifier()` and `defaultValue()` where the
    type's tree properties are declared. Types without one have no short form. */
template <typename T>
struct SyncSignalShortForm
{
};

/** A typed view for one-shot requests: the tree holds the value together with a toggle flag, so
    every write changes the tree, even when the value repeats, and the other side hears each one.
    In the tree the property is a binary value: the value's and then the toggle's own encoding.
    Thread rules as for `SyncProperty`. */
template <typename T>
class SyncSignal : public SyncPropertyBase<T>,
                   public juce::AsyncUpdater
{
public:
    using Base = SyncPropertyBase<T>;
    using Listener = typename Base::Listener;

    SyncSignal (SyncTree* syncTree, int index, std::vector<juce::Identifier> nodePath,
                juce::Identifier propertyName, T defaultVal)
        : Base (syncTree, index, std::move (nodePath), std::move (propertyName), std::move (defaultVal))
    {
        if (this->tree->getRoot().isValid())
            this->rebind();
        else
            cache.storeFromTree (readFromTree());
    }

    SyncSignal (SyncTree* syncTree, std::vector<juce::Identifier> nodePath, juce::Identifier propertyName,
                T defaultVal = T())
        : SyncSignal (syncTree, -1, std::move (nodePath), std::move (propertyName), std::move (defaultVal))
    {
    }

    /** The short form of a type whose identifier and default are fixed (see SyncSignalShortForm). */
    template <typename U = T>
        requires requires { SyncSignalShortForm<U>::identifier(); }
    SyncSignal (SyncTree* syncTree, int index, std::vector<juce::Identifier> nodePath)
        : SyncSignal (syncTree, index, std::move (nodePath), SyncSignalShortForm<U>::identifier(),
                      SyncSignalShortForm<U>::defaultValue())
    {
    }

    ~SyncSignal() override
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

    void add (T) override {}
    void subtract (T) override {}
    void toggle() override {}

    void treeValueChanged (juce::ValueTree& treeNode, const juce::Identifier& property) override
    {
        if (treeNode != this->node || property != this->name)
            return;

        const auto ownWrite = writingOwnValue;
        const T value = readFromTree();

        if (ownWrite)
            cache.storeFromOwnWrite (value, ownWriteGeneration);
        else
            cache.storeFromTree (value);

        this->callListeners ([&] (Listener& l) { l.propertyChanged (*this); });
    }

    void handleAsyncUpdate() override { writeToTree(); }

private:
    using Conversion = SyncValueConversion<T>;

    static juce::MemoryBlock encode (const juce::var& value, const juce::var& flag)
    {
        juce::MemoryOutputStream out;
        value.writeToStream (out);
        flag.writeToStream (out);
        return out.getMemoryBlock();
    }

    /** The value of the stored payload. A payload that is not binary, or whose two values do not
        decode within bounds, leaves the last payload in place. */
    T readFromTree()
    {
        const auto stored = this->node.isValid()
                              ? this->node.getProperty (this->name, encode (Conversion::toVar (this->defaultValue), false))
                              : juce::var (encode (Conversion::toVar (this->defaultValue), false));

        if (const auto* block = stored.getBinaryData();
            block != nullptr && SyncMessageCheck::checkValues (block->getData(), block->getSize(), 2) == SyncMessageCheck::Result::valid)
        {
            juce::MemoryInputStream in (*block, false);
            payload[0] = juce::var::readFromStream (in);
            payload[1] = juce::var::readFromStream (in);
        }

        return Conversion::fromVar (payload[0]);
    }

    void writeToTree()
    {
        if (! this->node.isValid())
            return;

        const auto [value, generation] = cache.snapshot();
        payload[0] = Conversion::toVar (value);
        payload[1] = ! (bool) payload[1];

        const auto previousWriting = writingOwnValue;
        const auto previousGeneration = ownWriteGeneration;
        writingOwnValue = true;
        ownWriteGeneration = generation;

        this->node.setProperty (this->name, encode (payload[0], payload[1]), nullptr);

        writingOwnValue = previousWriting;
        ownWriteGeneration = previousGeneration;
    }

    SyncPropertyCache<T> cache;                  // any thread; its own reader-writer lock
    juce::var payload[2] { Conversion::toVar (T()), false };   // message thread: value and toggle
    bool writingOwnValue = false;                // message thread: inside this signal's own tree write
    uint64_t ownWriteGeneration = 0;             // message thread

    JUCE_DECLARE_NON_COPYABLE (SyncSignal)
};
