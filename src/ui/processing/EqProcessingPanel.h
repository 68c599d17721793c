#pragma once

#include "EqGraph.h"
#include "MixoraInputProcessingPanel.h"

#include <session/MixoraSession.h>

#include <array>
#include <functional>

class Session;
struct ConsoleChannelSettings;

/** Page 4 of the processing panel: the three-band equaliser of one console input, with the
    equaliser graph, a master "ACTIVE" switch, a switch per band ("H", "M", "L") and nine knobs over
    the equaliser group of the input's processing record. Each band's Q knob lies hidden on its gain
    knob: holding the gain or Q knob still for 500 ms swaps the two.

    On the console's USB input some attached devices reduce the page: with products 26 and 28 it is
    the "High Boost" switch alone (band switches hidden, bands not bound, nothing written to them),
    and with a wider set of products a state text stands in for the graph. Message thread. */
class EqProcessingPanel : public MixoraInputProcessingPanel,
                          public juce::Button::Listener,
                          private juce::Timer
{
public:
    /** The knobs, in grid order: frequency, gain and Q of the high, mid and low bands. */
    enum Knob
    {
        highBell,
        highGain,
        highQ,
        midBell,
        midGain,
        midQ,
        lowBell,
        lowGain,
        lowQ,
        numKnobs
    };

    static constexpr int holdMs = 500;        // a still press this long on a gain or Q knob swaps them
    static constexpr int holdSlackPx = 5;     // a press that moves further is a turn, not a hold

    EqProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processingEnabled,
                       MixoraSession::AudioDeviceChannel& channel, Session& session, LocalProperty<int>& attachedProductId);
    ~EqProcessingPanel() override;

    /** Set by the host while the page is visible; binds the page to the channel's record. */
    LocalProperty<bool> shown { false };

    /** The attached device changed: the page's mode and title, then a new binding. */
    void onAttachedProductChanged (int productId);
    /** Drops the record's connections and, when shown, makes them again and loads the record. */
    void bindToChannel (bool shown);
    /** Writes the knobs the user turned into the band members (set pattern); in High Boost mode,
        whose bands the user does not see, nothing. The host calls it on its tick while shown. */
    void applyToDevice();

    void updateEnablement() override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The hold on the knobs (the page listens to each knob, not to the knobs' labels).
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    ParameterRotary& getKnob (Knob k) const { return *rotaries[static_cast<std::size_t> (k)]; }
    /** High Boost mode: the band controls are hidden and unbound. */
    bool isHighBoost() const noexcept { return ! showBands; }
    /** A state text stands in for the graph on this input with this attached device. */
    bool showsTextInsteadOfGraph() const noexcept { return textInsteadOfGraph; }
    /** A hold is under way. */
    bool isHoldPending() const { return isTimerRunning(); }

    juce::Label activeLabel;
    std::unique_ptr<ToggleButton> activeToggle = makeActiveToggle();
    juce::Label highLabel, midLabel, lowLabel;
    std::unique_ptr<ToggleButton> highToggle = makeActiveToggle();
    std::unique_ptr<ToggleButton> midToggle = makeActiveToggle();
    std::unique_ptr<ToggleButton> lowToggle = makeActiveToggle();
    EqGraph graph { juce::Colour (accentColour) };

private:
    void timerCallback() override;
    void onEqOnChanged (bool on);
    /** Band 0 high, 1 mid, 2 low. */
    void onBandOnChanged (int band, bool on);
    void onKnobValue (Knob k, float v);
    void showBandControls (bool visible);
    int knobIndexOf (const juce::Component* c) const;
    ConsoleChannelSettings* findRecord() const;

    MixoraSession::AudioDeviceChannel* channel;
    Session* session;
    LocalProperty<int>* attachedProductId;
    std::function<void()> holdAction;
    bool showBands = true;
    bool textInsteadOfGraph = false;
    bool activeForPaint = false;
    std::array<sigslot::scoped_connection, 13> connections;   // eqOn, then the bands' members
    sigslot::scoped_connection attachedProductConnection;

    JUCE_DECLARE_NON_COPYABLE (EqProcessingPanel)
};
