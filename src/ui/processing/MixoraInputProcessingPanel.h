#pragma once

#include "EffectNavigation.h"
#include "GateRangeRotary.h"
#include "PanRotary.h"
#include "ParameterRotary.h"

#include <sync/Property_Base.h>
#include <ui/widgets/ToggleButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <type_traits>
#include <vector>

/** A new on/off switch of the processing pages: lime (0xffbdff00) when on, 0xff202020 when off, no
    icon. Its owner sets its toggle state; a click only reaches its listeners. */
std::unique_ptr<ToggleButton> makeActiveToggle();

/** The frame every processing page is built on: a header with the page's title and previous / next
    buttons (which write the host's page index), the processing badge, the page's knobs in a
    two-column grid right of the graph, and the host's processing switch, whose every real change
    runs the page's updateEnablement.

    The page pattern, which every page on the frame follows:
    - the frame is built with the page's row of the page table (title, next, previous, knob top);
    - the page owns a `shown` property, false at start, whose change runs its bindToChannel: that
      drops every connection to device data and, when shown, makes them again and lays the page out;
    - it owns an "ACTIVE" label and switch (addActiveControls, layOutActiveControls). A click never
      flips the switch: the page flips the device's flag, and the flag's changed slot sets the switch
      without notification and runs updateEnablement;
    - its graph sits at getGraphArea(); paintGraphBox draws the black box behind it and, while the
      graph is hidden, the state text ("DEACTIVATED" unless the page says otherwise) in its place;
    - updateEnablement: active = processing switched on and the page's own device switch on; the
      graph shows only while active; setKnobsEnabled (active); repaint;
    - knobs come from the addRotary builders, in display order. Values from the device reach them
      through showDeviceValue, and the page's applyToDevice (run by the host on its 50 ms tick) writes
      them back through writeKnob, so only what the user changed travels to the device.
    Every connection to a signal the page does not own is a scoped member. Message thread. */
class MixoraInputProcessingPanel : public juce::Component
{
public:
    MixoraInputProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processingEnabled, juce::String title,
                                int nextPage, int previousPage, int knobTop);
    ~MixoraInputProcessingPanel() override;

    /** Recomputes whether the page is active: shows or hides its graph, enables its knobs, repaints.
        The frame runs it on every change of the processing switch. */
    virtual void updateEnablement() = 0;

    /** Enables or disables every knob. */
    void setKnobsEnabled (bool enabled);
    /** Replaces the header's title. */
    void setTitle (const juce::String& title);
    /** Deletes every knob. */
    void clearRotaries();

    /** The knob builders: a knob of class Knob named label (already translated) over min..max with
        unit, set to value, coloured as the pages colour their knobs, appended to the grid and shown.
        The pan knob gets its labels below it; the others to its right. */
    template <typename Knob>
    Knob& addRotary (const juce::String& label, float value, float min, float max, const juce::String& unit)
    {
        static_assert (std::is_base_of_v<ParameterRotary, Knob> && ! std::is_same_v<Knob, GateRangeRotary>,
                       "a processing knob; the gate range has a builder of its own");
        auto knob = std::make_unique<Knob> (label, min, max, unit, std::is_same_v<Knob, PanRotary> ? 1 : 0);
        auto& made = *knob;
        adoptRotary (std::move (knob), value);
        return made;
    }

    /** The gate-range builder: console says whether the knob serves a console's gate, which counts
        the range with the other law of GateRangeRotary. */
    GateRangeRotary& addGateRangeRotary (const juce::String& label, float value, float min, float max,
                                         const juce::String& unit, bool console);

    void resized() override;
    void paint (juce::Graphics& g) override;

    LocalProperty<bool>* processingEnabled;                 // the host's processing switch; not owned
    std::vector<std::unique_ptr<ParameterRotary>> rotaries; // the knobs, in grid order
    /** Raised by a page while it writes its knobs into its device block, so that the block's changed
        slot leaves the knobs alone. */
    bool applying = false;
    EffectNavigation navigation;
    const int knobTop;                                      // height between the header and the first knob row

protected:
    /** The frame's accent, the colour of "ACTIVATED" and of the graphs' curves. */
    static constexpr juce::uint32 accentColour = 0xffbdff00;
    /** The colour of "DEACTIVATED". */
    static constexpr juce::uint32 inactiveTextColour = 0xff707070;

    /** A page's switch: a click reaches listener without changing the state; disabled ticks grey. */
    static void prepareSwitch (ToggleButton& toggle, juce::Button::Listener& listener);
    /** The page pattern's "ACTIVE" label and its switch, added visible. */
    void addActiveControls (juce::Label& label, ToggleButton& toggle, juce::Button::Listener& listener);
    /** The label 60 px from the right of the header, the switch 10 px left of it. */
    void layOutActiveControls (juce::Label& label, ToggleButton& toggle);

    /** r limited to the page's bounds (what is left of it, never negative). */
    juce::Rectangle<int> clampToPage (juce::Rectangle<int> r) const;
    /** Where the page's graph sits. */
    juce::Rectangle<int> getGraphArea() const;
    /** The black box behind the graph and, when the graph is hidden and text is not empty, text in
        colour centred in the box. */
    void paintGraphBox (juce::Graphics& g, bool graphShown, const juce::String& text, juce::Colour colour) const;
    /** The graph box with the page's state: "ACTIVATED" in the accent colour, else "DEACTIVATED" in the
        inactive text colour. */
    void paintStateBox (juce::Graphics& g, bool graphShown, bool activated) const;

    /** Moves knob to a value from the device. A value that is not finite leaves the knob at its last
        finite value, and writeKnob leaves the device's value alone until the user turns the knob;
        false then, so the caller keeps its graph as it is too. */
    bool showDeviceValue (ParameterRotary& knob, float v);
    /** Writes knob's value into member with the set pattern, unless the knob is held back by a value
        from the device that is not finite. */
    void writeKnob (const ParameterRotary& knob, LocalProperty<float>& member) const;
    /** The knob waits for the user after a value that is not finite. */
    bool isHeldBack (const ParameterRotary& knob) const;

private:
    void adoptRotary (std::unique_ptr<ParameterRotary> knob, float value);

    std::unique_ptr<juce::Drawable> badge;
    std::vector<const ParameterRotary*> heldBack;
    std::vector<sigslot::scoped_connection> knobConnections;   // each knob's value, for the user's turns
    sigslot::scoped_connection processingConnection;

    JUCE_DECLARE_NON_COPYABLE (MixoraInputProcessingPanel)
};
