#pragma once

#include "MixSelectorLookAndFeel.h"
#include "Top.h"

/** The mix the mixer view edits: its name and picture on a black tab; a press opens the list of the
    mixes the connected devices offer. Closing: a choice, a click elsewhere or menuOpen set false. */
class Top::MixSelector : public juce::Button
{
public:
    MixSelector (MixoraSession& session, LocalProperty<MixTypeMixora>& selectedMix);
    ~MixSelector() override;

    /** Shows the mix's name (for the devices connected now) and picture. */
    void setMix (MixTypeMixora mix);

    /** Opens the menu on the press rather than on the release. */
    void mouseDown (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const juce::String& getDisplayText() const noexcept { return displayText; }

    LocalProperty<bool> menuOpen { false };   // the list is up; false closes every open pop-up menu

private:
    /** What the menu's result does: a new mix when another was chosen, then the menu counts as closed. */
    void menuFinished (int result);

    MixoraSession& session;
    LocalProperty<MixTypeMixora>& selectedMix;
    juce::String displayText;
    std::unique_ptr<juce::Drawable> picture;
    std::unique_ptr<juce::Drawable> chevronUp;
    std::unique_ptr<juce::Drawable> chevronDown;
    MixSelectorLookAndFeel menuLookAndFeel;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (MixSelector)
};
