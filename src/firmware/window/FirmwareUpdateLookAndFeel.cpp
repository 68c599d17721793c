/*
 * Draws the window's buttons, scroll bar and alert boxes from fixed colours and sizes.
 * createAlertWindow builds a box and points it back at this object, which the box then asks for
 * button widths, fonts and drawing. The colours of alert buttons are set while their widths are
 * collected, so drawButtonBackground just receives them.
 */
#include "FirmwareUpdateLookAndFeel.h"

#include <app/shell/InterfaceFonts.h>

#include <algorithm>

// Places the thumb along y only, so it serves vertical bars; the orientation argument is not read.
void FirmwareUpdateComponent::LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                                          bool, int thumbStartPosition, int thumbSize, bool, bool)
{
    constexpr float corner = 3.0f;
    g.setColour (juce::Colour (trackColour));
    g.fillRoundedRectangle (juce::Rectangle<int> (x, y, width, height).toFloat(), corner);
    g.setColour (juce::Colour (thumbColour));
    g.fillRoundedRectangle (juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize).toFloat(), corner);
}

void FirmwareUpdateComponent::LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                 const juce::Colour& backgroundColour, bool, bool isDown)
{
    const auto* parent = button.getParentComponent();
    const bool disabled = ! button.isEnabled() || (parent != nullptr && ! parent->isEnabled());
    auto colour = disabled ? backgroundColour.withAlpha (0.5f) : backgroundColour;

    if (isDown)
    {
        // Darkens by a factor of about 1/1.1 and truncates: 200 becomes 181. Alpha is passed on
        // unchanged, so a disabled button keeps its half opacity.
        const auto darker = [] (juce::uint8 c) { return static_cast<juce::uint8> (static_cast<float> (c) * 0.9090909f); };
        colour = juce::Colour (darker (colour.getRed()), darker (colour.getGreen()), darker (colour.getBlue()), colour.getAlpha());
    }

    g.setColour (colour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f);
}

void FirmwareUpdateComponent::LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    // A held button takes textColourOffId, so text keeps its colour while pressed only if both ids
    // are set alike, as getWidthsForTextButtons does.
    auto colour = button.findColour (isDown ? juce::TextButton::textColourOffId : juce::TextButton::textColourOnId);
    if (! button.isEnabled())
        colour = colour.withAlpha (static_cast<juce::uint8> (0x80));

    g.setColour (colour);
    // Half the button height with a floor of 15: a 33 px button gives 16.5, and heights up to 30
    // give 15.
    g.setFont (getUIFont (std::max (15.0f, static_cast<float> (button.getHeight()) * 0.5f), 1));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

// The caller owns the returned box. The box keeps a pointer to this object, which must outlive it.
// A third button is left out even when numButtons is 3.
juce::AlertWindow* FirmwareUpdateComponent::LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                                            const juce::String& button1, const juce::String& button2,
                                                                            const juce::String&, juce::MessageBoxIconType iconType,
                                                                            int numButtons, juce::Component* associatedComponent)
{
    auto* box = new juce::AlertWindow (title, message, iconType, associatedComponent);
    box->setColour (juce::AlertWindow::textColourId, juce::Colours::black);
    // Set before the buttons are added, since addButton lays the box out with the widths and
    // heights its look and feel returns.
    box->setLookAndFeel (this);

    if (numButtons >= 1)
        box->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    if (numButtons >= 2)
        box->addButton (button2, 1, juce::KeyPress (juce::KeyPress::returnKey));

    return box;
}

void FirmwareUpdateComponent::LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& box, const juce::Rectangle<int>&,
                                                         juce::TextLayout& layout)
{
    g.fillAll (juce::Colour (alertFillColour));
    const int buttonHeight = getAlertWindowButtonHeight();
    // Leaves 10 px above the text and the button height below it: in a 150 px box the text gets y
    // 10 to 117.
    layout.draw (g, juce::Rectangle<int> (0, 10, box.getWidth(), box.getHeight() - buttonHeight - 10).toFloat());
}

juce::Array<int> FirmwareUpdateComponent::LookAndFeel::getWidthsForTextButtons (juce::AlertWindow&,
                                                                                const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;
    for (auto* button : buttons)
    {
        // The caption is compared in translated form, so a caller must pass "Yes" through the same
        // translation to get the red.
        const juce::Colour colour (button->getButtonText() == juce::translate ("Yes") ? yesColour : otherButtonColour);
        button->setColour (juce::TextButton::buttonColourId, colour);
        button->setColour (juce::TextButton::buttonOnColourId, colour);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        widths.add (alertButtonWidth);
    }
    return widths;
}

int FirmwareUpdateComponent::LookAndFeel::getAlertWindowButtonHeight()
{
    return alertButtonHeight;
}

// Style 1 is bold, so the title differs from the message in weight only.
juce::Font FirmwareUpdateComponent::LookAndFeel::getAlertWindowTitleFont()
{
    return getUIFont (18.0f, 1);
}

juce::Font FirmwareUpdateComponent::LookAndFeel::getAlertWindowMessageFont()
{
    return getUIFont (18.0f, 0);
}

juce::Font FirmwareUpdateComponent::LookAndFeel::getAlertWindowFont()
{
    return getUIFont (18.0f, 0);
}
