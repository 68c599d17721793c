#pragma once

#include "SyncTree.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <utility>
#include <vector>

/** A typed view of one property of one node of a synchronised tree. The node is found by a path of
    node types from the root and, where several siblings share a type, a child index; the view
    finds it again after every full sync. Everything here runs on the message thread except what a
    derived class says otherwise (`get`, `setAsync`, `add`, `subtract`, `toggle`).

    An indexed node that does not exist yet, where the view may not append it, leaves the view
    unbound: it reads its default and writes nothing until a child of its type arrives at its
    index. It never falls back to another sibling, whose values belong to another channel. */
template <typename T>
class SyncPropertyBase : public juce::Value::Listener,
                         public juce::ChangeListener,
                         private SyncTree::RootListener,
                         private juce::ValueTree::Listener
{
public:
    using value_type = T;

    /** Hears of every value the view reads from the tree; called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** After the cache holds the new value. */
        virtual void propertyChanged (SyncPropertyBase& property) = 0;
        /** Before the cache is updated. */
        virtual void propertyWillChange (SyncPropertyBase&, const T& /*newValue*/) {}
    };

    SyncPropertyBase (SyncTree* syncTree, int index, std::vector<juce::Identifier> nodePath,
                      juce::Identifier propertyName, T defaultVal)
        : tree (syncTree), childIndex (index), path (std::move (nodePath)),
          name (std::move (propertyName)), defaultValue (std::move (defaultVal))
    {
        resolveNode();
        tree->addRootListener (this);
    }

    ~SyncPropertyBase() override { stopListening(); }

    void valueChanged (juce::Value&) override { treeValueChanged (node, name); }

    /** Reads the tree and notifies, when treeNode is the bound node and property its name. */
    virtual void treeValueChanged (juce::ValueTree& treeNode, const juce::Identifier& property) = 0;
    /** Runs after each binding to a node. */
    virtual void attached() {}

    /** The cached value; any thread. */
    virtual T get() const = 0;
    /** Stores into the cache and writes to the tree later on the message thread; any thread. */
    virtual void setAsync (T value) = 0;
    /** Stores into the cache and writes to the tree now. */
    virtual void set (T value) = 0;
    /** int only: cache += n, written later; any thread. */
    virtual void add (T n) = 0;
    /** int only: cache -= n, written later; any thread. */
    virtual void subtract (T n) = 0;
    /** bool only: the cache flipped, written later; any thread. */
    virtual void toggle() = 0;

    /** The tree adopted a new root: find the node again and report its value. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override { rebind(); }
    void rootChanged() override { rebind(); }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    const juce::ValueTree& getNode() const noexcept { return node; }
    bool isBound() const noexcept { return node.isValid(); }
    const juce::Identifier& getName() const noexcept { return name; }
    const T& getDefaultValue() const noexcept { return defaultValue; }
    int getChildIndex() const noexcept { return childIndex; }
    const std::vector<juce::Identifier>& getPath() const noexcept { return path; }
    SyncTree* getTree() const noexcept { return tree; }

protected:
    /** Finds the node (creating what is missing on the way) and listens to its property. */
    void resolveNode()
    {
        stopListeningToNode();

        const auto& treeRoot = tree->getRoot();
        auto start = treeRoot.isValid() ? treeRoot : node.getRoot();
        node = {};

        if (start.isValid())
        {
            auto found = SyncTree::walkCreating (start, path.begin(), path.end());

            if (childIndex >= 0 && ! path.empty())
                found = findIndexedChild (found.getParent(), true);

            node = found;
        }

        if (node.isValid())
        {
            propertyValue.referTo (node.getPropertyAsValue (name, nullptr, true));
            propertyValue.addListener (this);
        }
    }

    /** Stops listening, finds the node again, reads and reports its value, runs `attached`. */
    void rebind()
    {
        propertyValue.removeListener (this);
        resolveNode();
        treeValueChanged (node, name);
        attached();
    }

    void stopListening()
    {
        stopListeningToNode();
        tree->removeRootListener (this);
    }

    template <typename Callback>
    void callListeners (Callback&& callback)
    {
        listeners.call ([&] (Listener& l) { callback (l); });
    }

    SyncTree* tree;
    int childIndex;            // -1: no index; n >= 0: the n-th sibling of the node's type
    juce::ValueTree node;      // the bound node; invalid while unbound
    std::vector<juce::Identifier> path;   // node types from the root down to the bound node
    juce::Identifier name;
    T defaultValue;
    juce::Value propertyValue; // the node's property, updated synchronously
    juce::ListenerList<Listener> listeners;

private:
    /** The childIndex-th child of the path's last type under parent. When there is none and the
        parent holds exactly childIndex children, appending is allowed when mayAppend; otherwise the
        view waits on the parent for the child to arrive. */
    juce::ValueTree findIndexedChild (juce::ValueTree parent, bool mayAppend)
    {
        if (! parent.isValid())
            return {};

        if (auto child = nthChildOfType (parent); child.isValid())
            return child;

        if (mayAppend && parent.getNumChildren() == childIndex)
        {
            juce::ValueTree child (path.back());
            parent.appendChild (child, nullptr);
            return child;
        }

        waitingParent = parent;
        waitingParent.addListener (this);
        return {};
    }

    juce::ValueTree nthChildOfType (const juce::ValueTree& parent) const
    {
        return tree->findNthChildOfType (parent, path.back(), childIndex);
    }

    void stopListeningToNode()
    {
        propertyValue.removeListener (this);

        if (waitingParent.isValid())
        {
            waitingParent.removeListener (this);
            waitingParent = {};
        }
    }

    // A child of the waiting parent arrived: bind once the indexed one exists.
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        if (parent == waitingParent && child.hasType (path.back()) && nthChildOfType (waitingParent).isValid())
            rebind();
    }

    juce::ValueTree waitingParent;   // the parent an unbound indexed view waits on; message thread

    JUCE_DECLARE_NON_COPYABLE (SyncPropertyBase)
};
