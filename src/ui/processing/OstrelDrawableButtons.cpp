/*
 * A button painted as three nested ellipses over a filled square, with the JUCE picture on top.
 */
#include "OstrelDrawableButtons.h"

#include <algorithm>

namespace
{
constexpr juce::uint32 ringGap = 0xff414141;
constexpr juce::uint32 faceTop = 0xff2d2d2d;
constexpr juce::uint32 faceBottom = 0xff424242;
} // namespace

OstrelDrawableButtons::OstrelDrawableButtons (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageFitted)
{
}

OstrelDrawableButtons::~OstrelDrawableButtons() = default;

void OstrelDrawableButtons::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

void OstrelDrawableButtons::resized()
{
    // The base call fits the picture to the button afresh, so the turn added below does not pile
    // up over repeated layouts.
    juce::DrawableButton::resized();
    if (imageAngle > 0.0f)
        if (auto* image = getCurrentImage())
        {
            const auto centre = image->getBoundsInParent().getCentre().toFloat();
            image->setTransform (image->getTransform().rotated (imageAngle, centre.x, centre.y));
        }
}

void OstrelDrawableButtons::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.fillAll (backgroundColour);

    // Each ellipse covers the middle of the one before: 3 px of ring stay visible, then 1 px of
    // gap, then the face. A 30 px button gets a 24 px gap disc and a 22 px face; the max calls
    // keep sizes from going negative below 8 px.
    g.setColour (getToggleState() ? onColour : offColour);
    g.fillEllipse (0.0f, 0.0f, w, h);

    g.setColour (juce::Colour (ringGap));
    g.fillEllipse (3.0f, 3.0f, std::max (w - 6.0f, 0.0f), std::max (h - 6.0f, 0.0f));

    const auto faceHeight = std::max (h - 8.0f, 0.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (faceTop), 0.0f, 4.0f, juce::Colour (faceBottom), 0.0f,
                                             4.0f + faceHeight, false));
    g.fillEllipse (4.0f, 4.0f, std::max (w - 8.0f, 0.0f), faceHeight);
}
