#pragma once

#include "SyncTree.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SyncArray
{
/** The records of a tree node's children, keyed by an integer index property of each child
    ("padIdx", "effectsIdx"). Follows the tree: a child that appears gets a record, one that leaves
    loses it, and a full sync rebuilds the whole map silently and announces every record anew.

    The record type T is built as T (SyncTree*, const std::vector<juce::Identifier>& path,
    int childPosition, int index), binds its typed properties to that child, and reports its own
    index property through `int getIndex() const`. Records are shared: one that a caller still
    holds outlives its removal from the map. Message thread only; no lock.
*/
template <typename T>
class Indexed : public juce::ValueTree::Listener,
                public juce::ChangeListener
{
public:
    using Record = std::shared_ptr<T>;

    /** Hears of every added and removed record; called on the message thread, the most recently
        added listener first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void itemAdded (Indexed& array, T& record) = 0;
        virtual void itemRemoved (Indexed& array, T& record) = 0;
        virtual void arrayChanged (Indexed&) {}
    };

    /** path: node types from the root; all but the last lead to the parent node, the last is the
        type of the indexed children. */
    Indexed (SyncTree* syncTree, std::vector<juce::Identifier> nodePath, juce::Identifier indexPropertyName)
        : items (8),
          tree (syncTree),
          parent (nodePath.empty() ? juce::Identifier ("INDEXED") : nodePath.front()),
          path (std::move (nodePath)),
          indexProperty (std::move (indexPropertyName))
    {
        jassert (! path.empty());
        parent.addListener (this);
        tree->addChangeListener (this);
        rebuild();
    }

    ~Indexed() override
    {
        tree->removeChangeListener (this);
        parent.removeListener (this);
    }

    std::function<void (T&)> onItemAdded;
    std::function<void (T&)> onItemRemoved;
    std::function<void()> onArrayChanged;

    /** Drops every record without a word and makes one, announced, per indexed child of the
        current root. Does nothing while the tree has no root. */
    void rebuild()
    {
        const auto& root = tree->getRoot();

        if (! root.isValid() || path.empty())
            return;

        items.clear();
        parent = SyncTree::walkCreating (root, path.begin(), path.end() - 1);

        // One pass over the children, each with its position: no search per child.
        std::vector<std::pair<juce::ValueTree, int>> children;
        for (int i = 0; parent.isValid() && i < parent.getNumChildren(); ++i)
            if (auto child = parent.getChild (i); child.hasType (path.back()))
                children.emplace_back (child, i);

        for (const auto& [child, position] : children)
            getOrCreate (child, position);
    }

    /** The record of one child, made and announced when missing; empty for a child without a 32-bit
        integer index. position is the child's place under the parent, when the caller knows it. */
    Record getOrCreate (const juce::ValueTree& child, int knownPosition = -1)
    {
        const auto key = integerIndexOf (child);

        if (! key.has_value())
            return {};

        if (auto found = items.find (*key); found != items.end())
            return found->second;

        auto position = knownPosition >= 0 ? knownPosition : (parent.isValid() ? parent.indexOf (child) : -1);

        if (position < 0)
            position = parent.isValid() ? parent.getNumChildren() : 0;

        auto record = std::make_shared<T> (tree, path, position, *key);
        items.emplace (*key, record);
        announce (*record);
        return record;
    }

    /** Makes a record, and with it a new child node, for an index the array does not hold. */
    Record addItem (int index)
    {
        const auto position = parent.isValid() ? parent.getNumChildren() : 0;

        // The record's properties append the child and write their defaults into it; the array's
        // own callbacks for those changes must not announce the record a second time.
        updating = true;
        auto record = std::make_shared<T> (tree, path, position, index);
        updating = false;

        items[(int64_t) index] = record;
        announce (*record);
        return record;
    }

    /** Removes the record and its child node; nothing happens for an index the array does not hold. */
    void removeItem (int index)
    {
        const auto found = items.find ((int64_t) index);

        if (found == items.end())
            return;

        const auto record = found->second;
        tellRemoved (*record);
        items.erase (found);

        juce::ValueTree target;

        forEachChildOfType (parent, path.back(), [&] (const juce::ValueTree& child)
        {
            if (! target.isValid() && integerIndexOf (child) == (int64_t) index)
                target = child;
        });

        if (target.isValid())
        {
            updating = true;
            parent.removeChild (target, nullptr);
            updating = false;
        }

        tellChanged();
    }

    bool contains (int index) const { return items.find ((int64_t) index) != items.end(); }

    /** The record under index, or empty. */
    Record operator[] (int index) const
    {
        const auto found = items.find ((int64_t) index);
        return found != items.end() ? found->second : Record();
    }

    /** The record of the child that property is bound to, with that child's index; {empty, 0} when
        the child has no integer index or the array holds no such key. */
    template <typename Property>
    std::pair<Record, int> findByProperty (const Property& property) const
    {
        if (const auto key = integerIndexOf (property.getNode()); key.has_value())
            if (const auto found = items.find (*key); found != items.end())
                return { found->second, (int) *key };

        return { {}, 0 };
    }

    /** The first record, in map order, whose own index property currently reads index. */
    Record findByIndex (int index) const
    {
        for (const auto& [key, record] : items)
            if (record->getIndex() == index)
                return record;

        return {};
    }

    /** The key of the record that findByIndex finds, or -1. */
    int keyForIndex (int index) const
    {
        for (const auto& [key, record] : items)
            if (record->getIndex() == index)
                return (int) key;

        return -1;
    }

    size_t size() const noexcept { return items.size(); }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Calls function with each child of node whose type is type, in child order. */
    template <typename Function>
    static void forEachChildOfType (const juce::ValueTree& node, const juce::Identifier& type, Function&& function)
    {
        if (! node.isValid())
            return;

        for (const auto& child : node)
            if (child.hasType (type))
                function (child);
    }

    const juce::ValueTree& getParent() const noexcept { return parent; }

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        if (updating)
            return;

        if (node.isValid() && node.hasType (path.back()) && property == indexProperty)
            getOrCreate (node);
    }

    void valueTreeChildAdded (juce::ValueTree& parentNode, juce::ValueTree& child) override
    {
        if (updating)
            return;

        if (parentNode == parent && child.hasType (path.back()) && child.hasProperty (indexProperty))
            getOrCreate (child);
    }

    void valueTreeChildRemoved (juce::ValueTree& parentNode, juce::ValueTree& child, int) override
    {
        if (updating || parentNode != parent || ! child.hasType (path.back()))
            return;

        const auto key = integerIndexOf (child);

        if (! key.has_value())
            return;

        const auto found = items.find (*key);

        if (found == items.end())
            return;

        const auto record = found->second;
        tellRemoved (*record);
        items.erase (*key);
        tellChanged();
    }

    /** The tree adopted a new root after a full sync. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override { rebuild(); }

protected:
    std::unordered_map<int64_t, Record> items;   // one record per index value
    SyncTree* tree;
    juce::ValueTree parent;                      // the node whose children are indexed
    std::vector<juce::Identifier> path;
    juce::Identifier indexProperty;
    juce::ListenerList<Listener> listeners;
    bool updating = false;                       // the array itself is changing the tree

private:
    /** The child's index when it is a 32-bit int var (a double, 64-bit or text index is none). */
    std::optional<int64_t> integerIndexOf (const juce::ValueTree& child) const
    {
        if (! child.isValid())
            return std::nullopt;

        const auto* value = child.getPropertyPointer (indexProperty);

        if (value == nullptr || ! value->isInt())
            return std::nullopt;

        return (int64_t) (int) *value;
    }

    void announce (T& record)
    {
        if (onItemAdded)
            onItemAdded (record);

        if (onArrayChanged)
            onArrayChanged();

        listeners.call ([&] (Listener& l)
        {
            l.itemAdded (*this, record);
            l.arrayChanged (*this);
        });
    }

    void tellRemoved (T& record)
    {
        if (onItemRemoved)
            onItemRemoved (record);

        listeners.call ([&] (Listener& l) { l.itemRemoved (*this, record); });
    }

    void tellChanged()
    {
        if (onArrayChanged)
            onArrayChanged();

        listeners.call ([&] (Listener& l) { l.arrayChanged (*this); });
    }

    JUCE_DECLARE_NON_COPYABLE (Indexed)
};
} // namespace SyncArray
