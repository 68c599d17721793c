#pragma once

#include <sync/BridgeConversion.h>
#include <sync/PropertyBridge.h>
#include <sync/SyncProperty.h>

#include <memory>

/** Keeps an application value and one property of the console's tree equal, whichever side changes.

    Application to tree: a `changed` value is converted and written (deferred) only when it differs
    from the property's cached value. Tree to application: the converted value is set on the
    application value while the bridge's own slot is blocked, so every other slot hears it and the
    bridge does not send it back. Construction sets neither side from the other (only the property's
    default may be written into a node that lacks it); an owner that wants the console's value to
    win calls `propertyChanged (property.get())` once after construction.

    The property is the bridge's own, even when made from another object's. Message thread only. */
template <typename A, typename B, typename Mutex = sigslot::detail::null_mutex>
class SyncTreePropertyBridge : public PropertyBridge<A, B, Mutex>,
                               public SyncPropertyBase<B>::Listener
{
public:
    using typename PropertyBridge<A, B, Mutex>::ApplicationValue;

    /** Binds to the same node and property as prototype, with the same default. */
    SyncTreePropertyBridge (ApplicationValue& value, const SyncProperty<B>& prototype)
        : SyncTreePropertyBridge (value, prototype.getTree(), prototype.getChildIndex(), prototype.getPath(),
                                  prototype.getName(), prototype.getDefaultValue())
    {
    }

    SyncTreePropertyBridge (ApplicationValue& value, SyncTree* tree, int childIndex, std::vector<juce::Identifier> path,
                            juce::Identifier name, B defaultValue)
        : PropertyBridge<A, B, Mutex> (value),
          property (tree, childIndex, std::move (path), std::move (name), std::move (defaultValue))
    {
        this->toSync = [] (A a) { return BridgeConversion<A, B>::toSync (a); };
        this->fromSync = [] (B b) { return BridgeConversion<A, B>::fromSync (b); };
        property.addListener (this);
    }

    ~SyncTreePropertyBridge() override { property.removeListener (this); }

    void update (A value) override
    {
        const B converted = this->toSync (value);

        // unordered floats count as different, so a NaN is sent every time
        if (! (converted == property.get()))
            property.setAsync (converted);
    }

    /** The tree-to-application path with the tree's value; also the owner's initial pull. */
    void propertyChanged (B value)
    {
        this->connection.block();
        this->application->set (this->fromSync (value));
        this->connection.unblock();
    }

    void propertyChanged (SyncPropertyBase<B>&) override { propertyChanged (property.get()); }

    SyncProperty<B>& getProperty() noexcept { return property; }

private:
    SyncProperty<B> property;
};

/** Bridges to an "INPUTSOURCE" property; the node type argument is not consulted. */
std::unique_ptr<SyncTreePropertyBridge<int, int>> makeInputSourceIntBridge (
    LocalProperty<int>& value, SyncTree* tree, int childIndex,
    const juce::Identifier& nodeType, const juce::Identifier& property);

/** Bridges a byte to a float of a "CHANNEL" node; the node type argument is not consulted. */
std::unique_ptr<SyncTreePropertyBridge<unsigned char, float>> makeChannelUcharBridge (
    LocalProperty<unsigned char>& value, SyncTree* tree, int childIndex,
    const juce::Identifier& nodeType, const juce::Identifier& property);

/** Bridges a flag of a "CHANNEL" node; the node type argument is not consulted. */
std::unique_ptr<SyncTreePropertyBridge<bool, bool>> makeChannelBoolBridge (
    LocalProperty<bool>& value, SyncTree* tree, int childIndex,
    const juce::Identifier& nodeType, const juce::Identifier& property);
