#pragma once

#include "DeviceState.h"

#include <devices/records/CommsTargeteable.h>
#include <sync/ForwardRequest.h>
#include <sync/Property_Base.h>

#include <functional>
#include <utility>
#include <vector>

/** What the device session knows of one family's binding set: join a device object to its record, and
    part them again. The object is the one the family's set was made for (a wrong one is a programming
    error). Message thread. */
class DeviceBindingSet
{
public:
    /** Which signals of a record field an undo clears. */
    enum class Clear
    {
        none,
        changed, // "changed" only
        both     // "changed" and "before"
    };

    DeviceBindingSet() = default;
    virtual ~DeviceBindingSet() = default;
    // The sets are built by value and copied into their statics.
    DeviceBindingSet (const DeviceBindingSet&) = default;
    DeviceBindingSet& operator= (const DeviceBindingSet&) = default;

    virtual void bind (CommsTargeteable& device, DeviceState& record) const = 0;
    /** Undoes every binding in the order they were made, and clears the record signals the set names. */
    virtual void unbind (CommsTargeteable& device, DeviceState& record) const = 0;

    /** Clears a field's "changed" signal, and its "before" signal for Clear::both. */
    template <typename Observable>
    static void clear (Observable& field, Clear clearing)
    {
        if (clearing == Clear::none)
            return;
        field.changed.disconnect_all();
        if (clearing == Clear::both)
            field.before.disconnect_all();
    }
};

/** One family's bindings as data: an ordered list of steps, each with its binding and its undo, so that
    creation and release read the same list. Fields are named by accessors (a callable from the device
    or the record to the observable).

    Which record signals an undo clears: the set's own choice for every step (none, "changed" only, or
    "changed" and "before"), unless a step names its own. Clearing a record field also drops whatever
    other listener hung on it; the listeners the session itself hangs there are meant to go this way. */
template <typename Device>
class BindingSet final : public DeviceBindingSet
{
public:
    using Action = std::function<void (Device&, DeviceState&)>;

    explicit BindingSet (Clear clearing) : defaultClear (clearing) {}

    /** bindBothWays (device, record): the record takes the device value. */
    template <typename D, typename R>
    BindingSet& both (D device, R record) { return both (device, record, defaultClear); }

    template <typename D, typename R>
    BindingSet& both (D device, R record, Clear clearing)
    {
        return step ([device, record] (Device& d, DeviceState& r) { bindBothWays (device (d), record (r)); },
                     [device, record, clearing] (Device& d, DeviceState& r) {
                         unbindBothWays (device (d), record (r));
                         clear (record (r), clearing);
                     });
    }

    /** bindBothWays (record, device): the device takes the record value. The undo clears the device
        side's "changed", as the binding's first value is now the device's. */
    template <typename D, typename R>
    BindingSet& recordFirst (D device, R record)
    {
        return step ([device, record] (Device& d, DeviceState& r) { bindBothWays (record (r), device (d)); },
                     [device, record] (Device& d, DeviceState& r) {
                         unbindBothWays (record (r), device (d));
                         device (d).changed.disconnect_all();
                     });
    }

    /** The record follows the device; record changes never reach it. */
    template <typename D, typename R>
    BindingSet& oneWay (D device, R record) { return oneWay (device, record, defaultClear); }

    template <typename D, typename R>
    BindingSet& oneWay (D device, R record, Clear clearing)
    {
        return step ([device, record] (Device& d, DeviceState& r) { device (d).bindTo (record (r)); },
                     [device, record, clearing] (Device& d, DeviceState& r) {
                         device (d).unbindTo (record (r));
                         clear (record (r), clearing);
                     });
    }

    /** The record field takes the device value now (a "copies first" group's copy); undone by nothing. */
    template <typename D, typename R>
    BindingSet& copy (D device, R record)
    {
        return step ([device, record] (Device& d, DeviceState& r) { record (r).set (device (d).get()); }, {});
    }

    /** The record's request signal reaches the device's; the connection is held by the holder the
        accessor names (a record's own scoped connection). */
    template <typename RecordRequest, typename DeviceRequest, typename Holder>
    BindingSet& forward (RecordRequest recordRequest, DeviceRequest deviceRequest, Holder holder)
    {
        return step ([=] (Device& d, DeviceState& r) { forwardRequest (recordRequest (r), deviceRequest (d), holder (r)); },
                     [holder] (Device&, DeviceState& r) { holder (r) = sigslot::connection(); });
    }

    /** Only an undo: the record field's signals are cleared (listeners hung on it while bound). */
    template <typename R>
    BindingSet& clears (R record, Clear clearing)
    {
        return step ({}, [record, clearing] (Device&, DeviceState& r) { clear (record (r), clearing); });
    }

    /** Another family's set, run first at this point (its steps keep their own clearing). */
    template <typename Base>
    BindingSet& include (const BindingSet<Base>& other)
    {
        for (const auto& s : other.getSteps())
        {
            Action bindStep, undoStep;
            if (s.first)
                bindStep = [f = s.first] (Device& d, DeviceState& r) { f (d, r); };
            if (s.second)
                undoStep = [f = s.second] (Device& d, DeviceState& r) { f (d, r); };
            step (std::move (bindStep), std::move (undoStep));
        }
        return *this;
    }

    /** A step of the set's own; either action may be empty. */
    BindingSet& step (Action bindStep, Action undoStep)
    {
        steps.emplace_back (std::move (bindStep), std::move (undoStep));
        return *this;
    }

    void bindTyped (Device& device, DeviceState& record) const
    {
        for (const auto& s : steps)
            if (s.first)
                s.first (device, record);
    }

    void unbindTyped (Device& device, DeviceState& record) const
    {
        for (const auto& s : steps)
            if (s.second)
                s.second (device, record);
    }

    // An object of another family than the set's binds nothing and unbinds nothing (no exception
    // leaves a creation or a release).
    void bind (CommsTargeteable& device, DeviceState& record) const override
    {
        if (auto* typed = dynamic_cast<Device*> (&device))
            bindTyped (*typed, record);
    }

    void unbind (CommsTargeteable& device, DeviceState& record) const override
    {
        if (auto* typed = dynamic_cast<Device*> (&device))
            unbindTyped (*typed, record);
    }

    const std::vector<std::pair<Action, Action>>& getSteps() const { return steps; }

private:
    const Clear defaultClear;
    std::vector<std::pair<Action, Action>> steps;
};
