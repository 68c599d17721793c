#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The about box: logo, version, a link to the release notes and the copyright lines; 260 x 165. */
class AboutBox : public juce::Component
{
public:
    AboutBox();

    void lookAndFeelChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    const juce::HyperlinkButton& getReleaseNotesLink() const noexcept { return releaseNotesLink; }
    bool hasLogo() const noexcept { return logo != nullptr; }

private:
    std::unique_ptr<juce::Drawable> logo;   // made when the look-and-feel is applied
    juce::HyperlinkButton releaseNotesLink;

    JUCE_DECLARE_NON_COPYABLE (AboutBox)
};
