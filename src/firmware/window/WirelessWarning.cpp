/*
 * Draws and drives a two-page notice in front of a firmware update. A click only changes mode or
 * shown, or raises continueRequested; the handlers connected to those two properties do the
 * visible work, so setting a property from outside has the same effect as a click. Showing the
 * notice puts the page back to Intro before it appears. The four buttons stay children throughout;
 * the page decides which two are visible and which text paint draws.
 */
#include "WirelessWarning.h"

#include <app/shell/InterfaceFonts.h>

#include <MixoraResources.h>

namespace
{
constexpr int margin = 39;
constexpr int warningButtonHeight = 39;
constexpr int introColumnWidth = 400;

void styleButton (juce::TextButton& button, juce::uint32 colour, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (colour));
    button.setColour (juce::TextButton::textColourOnId, text);
}

/** Lines of text broken to width, centred on the column, from the first baseline on. */
void drawCentredLines (juce::Graphics& g, const juce::String& text, const juce::Font& font, int x, int baseline, int width)
{
    g.setFont (font);
    g.drawMultiLineText (text, x, baseline, width, juce::Justification::centred, 0.0f);
}
} // namespace

FirmwareUpdateComponent::WirelessWarning::WirelessWarning()
    : banner (juce::Drawable::createFromImageData (MixoraResources::FirmwareBanner_png,
                                                   static_cast<std::size_t> (MixoraResources::FirmwareBanner_pngSize))),
      warningIcon (juce::Drawable::createFromImageData (MixoraResources::FirmwareWarning_svg,
                                                        static_cast<std::size_t> (MixoraResources::FirmwareWarning_svgSize)))
{
    styleButton (readyButton, readyColour, juce::Colours::white);
    styleButton (notAllButton, greyColour, juce::Colours::white);
    styleButton (goBackButton, greyColour, juce::Colours::black);
    styleButton (continueAnywayButton, continueColour, juce::Colours::white);

    for (auto* button : { &readyButton, &notAllButton, &goBackButton, &continueAnywayButton })
    {
        button->addListener (this);
        // Added hidden; modeChanged picks the visible pair once all four are children.
        addChildComponent (*button);
    }

    mode.changed.connect ([this] (ModeType m) { modeChanged (m); });
    shown.changed.connect ([this] (bool isShown) { shownChanged (isShown); });
    // The connection above reports later changes only, so the pair for the starting page is set
    // here by hand. Without this no button would be visible until the page first changed.
    modeChanged (mode.get());
}

FirmwareUpdateComponent::WirelessWarning::~WirelessWarning()
{
    for (auto* button : { &readyButton, &notAllButton, &goBackButton, &continueAnywayButton })
        button->removeListener (this);
}

void FirmwareUpdateComponent::WirelessWarning::buttonClicked (juce::Button* button)
{
    // Both ways ahead end in the same signal. The notice does not close itself here: shown stays
    // true until something sets it to false.
    if (button == &readyButton || button == &continueAnywayButton)
        continueRequested();
    else if (button == &notAllButton)
        mode.set (ModeType::Caution);
    else if (button == &goBackButton)
        shown.set (false);
}

void FirmwareUpdateComponent::WirelessWarning::shownChanged (bool isShown)
{
    // The page is reset before the component becomes visible, so a notice closed on the Caution
    // page opens again on Intro without showing the old page first.
    if (isShown)
        mode.set (ModeType::Intro);
    setVisible (isShown);
}

void FirmwareUpdateComponent::WirelessWarning::modeChanged (ModeType m)
{
    const bool intro = m == ModeType::Intro;
    readyButton.setVisible (intro);
    notAllButton.setVisible (intro);
    goBackButton.setVisible (! intro);
    continueAnywayButton.setVisible (! intro);
    repaint();
}

void FirmwareUpdateComponent::WirelessWarning::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The two pairs share two places, as just one pair is visible at a time. For a height of 400
    // the lower place spans 345 to 384 and the upper one 300 to 339, which leaves 6 pixels between
    // them and 16 below.
    const juce::Rectangle<int> lower (margin, h - 55, w - 2 * margin, warningButtonHeight);
    const juce::Rectangle<int> upper (margin, h - 100, w - 2 * margin, warningButtonHeight);
    notAllButton.setBounds (lower);
    goBackButton.setBounds (lower);
    readyButton.setBounds (upper);
    continueAnywayButton.setBounds (upper);
}

void FirmwareUpdateComponent::WirelessWarning::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (juce::Colour (fillColour));

    // createFromImageData gives null when it cannot read the data as an image; the page is then
    // drawn without its banner.
    if (banner != nullptr)
        banner->drawWithin (g, juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (w), 127.0f), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colours::black);

    if (mode.get() == ModeType::Intro)
    {
        // Centres the fixed column: a width of 480 gives x = 40.
        const int x = (w - introColumnWidth) / 2;
        drawCentredLines (g, "All Talmir wireless devices will need to be on the latest firmware versions to work correctly together.",
                          getUIFontForPointHeight (14.0f, 0), x, 167, introColumnWidth);
        drawCentredLines (g, "For Nolvar make sure your 2 mics (TXs) are out of the case and connected to the receiver (RX).",
                          getUIFontForPointHeight (14.0f, 1), x, 214, introColumnWidth);
        drawCentredLines (g, "For all other devices, you may connect them all now, or update them all individually.",
                          getUIFontForPointHeight (14.0f, 0), x, 261, introColumnWidth);
        return;
    }

    if (warningIcon != nullptr)
        warningIcon->drawWithin (g, { 39.0f, 161.0f, 57.0f, 50.0f }, juce::RectanglePlacement::centred, 1.0f);

    g.setFont (getUIFontForPointHeight (14.0f, 1));
    // The text starts at 127, to the right of the icon that ends at 96, and its width of w - 166
    // leaves 39 free on the right, the same as margin.
    g.drawText ("This may cause compatibility problems", 127, 148, w - 166, 20, juce::Justification::centredLeft, true);

    g.setFont (getUIFontForPointHeight (12.0f, 0));
    g.drawMultiLineText ("Wireless devices that are not all updated to the latest firmware version may cause unexpected behaviour.",
                         127, 191, w - 166, juce::Justification::left, 3.0f);
}
