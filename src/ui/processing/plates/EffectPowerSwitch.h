#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** What every effect plate's power switch shares: it edits the plate's `on` parameter and shows it.
    A click sets `on` to the negation of its present value; a change of `on` from anywhere (a click,
    a binding to a pad) reaches `onChanged`. The look always follows `on`, never the button's toggle
    state. Each plate's switch derives from this, draws itself in paintButton, refreshes in
    onChanged, and brings itself up to date in its own constructor where its look needs that.

    `on` is the plate's member and outlives the switch. Message thread. */
class EffectPowerSwitch : public juce::Button
{
public:
    explicit EffectPowerSwitch (LocalProperty<bool>& on);
    ~EffectPowerSwitch() override;

protected:
    /** The present value of `on`. */
    bool isOn() const noexcept { return on->get(); }

    /** Called after every change of `on`. */
    virtual void onChanged() = 0;

private:
    LocalProperty<bool>* on;
    sigslot::scoped_connection onConnection;

    JUCE_DECLARE_NON_COPYABLE (EffectPowerSwitch)
};
