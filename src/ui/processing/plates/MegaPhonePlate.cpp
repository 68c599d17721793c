/*
 * Builds, lays out and paints a plate with a power button, a stepped intensity knob and a numbered
 * ring of dots around it. The knob and the intensity parameter follow each other through
 * intensityLink: sliderValueChanged carries a movement to the parameter, and the parameter's
 * changed signal carries a new value to the knob. resized computes every area, gradient and dot
 * that paint uses. It divides the width from the right: power column, knob column, then the
 * pictures in the remainder.
 */
#include "MegaPhonePlate.h"
#include "PlateLabelStyle.h"

#include <MixoraResources.h>

#include <cmath>

namespace
{
constexpr int powerColumnMaximum = 188, knobColumnMaximum = 190;
constexpr int buttonSide = 65, knobSide = 79;
constexpr int controlDrop = 20;     // the button's and the knob's centres below the plate's middle
constexpr int captionRise = 60;     // the captions' centres above it
constexpr int dotDistance = 7, markDistance = 19;   // beyond the knob's rim
constexpr int captionExtraWidth = 12;
} // namespace

MegaPhonePlate::MegaPhonePlate()
    : picture (juce::Drawable::createFromImageData (MixoraResources::MegaPhonePicture_svg, (size_t) MixoraResources::MegaPhonePicture_svgSize)),
      title (juce::Drawable::createFromImageData (MixoraResources::MegaPhoneTitle_svg, (size_t) MixoraResources::MegaPhoneTitle_svgSize)),
      backgroundColours { juce::Colour (0xffc09d43), juce::Colour (0xffb48221), juce::Colour (0xffb57a22), juce::Colour (0xffd17e31) },
      knobLookAndFeel (std::make_unique<MegaPhoneLookAndFeel>()),
      powerSwitch (std::make_unique<PowerButton> (on)),
      intensityLink (intensityKnob, intensity, EffectKnobLaw::linear)
{
    applyPlateLabelStyle (powerLabel, juce::translate ("POWER").toUpperCase(), 14.5f, juce::Colour (0xffffffff), *this);
    applyPlateLabelStyle (intensityLabel, juce::translate ("INTENSITY").toUpperCase(), 14.5f, juce::Colour (scaleColour), *this);

    const auto pi = juce::MathConstants<float>::pi;
    intensityKnob.setLookAndFeel (knobLookAndFeel.get());
    intensityKnob.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
    // The interval divides 0 to 1 into numPositions - 1 equal steps, so the knob can rest on
    // numPositions values, both ends included. The scale in resized counts the same way, one dot
    // to each value.
    intensityKnob.setRange (0.0, 1.0, 1.0 / (numPositions - 1));
    intensityKnob.addListener (this);
    intensityKnob.setComponentID ("intensityKnob");
    addAndMakeVisible (intensityKnob);

    for (size_t i = 0; i < scaleLabels.size(); ++i)
        applyPlateLabelStyle (scaleLabels[i], juce::String ((int) i + 1), 13.5f, juce::Colour (scaleColour), *this);

    addAndMakeVisible (*powerSwitch);

    // A value between two steps is snapped by the knob, and the later notification then writes the
    // snapped value to the parameter through sliderValueChanged.
    intensityConnection = intensity.changed.connect ([this] (float v) { intensityLink.showValue (v, juce::sendNotificationAsync); });
    // Shown without notifying, so the first display doesn't come back as an edit.
    intensityLink.showValue (intensity.get(), juce::dontSendNotification);
}

MegaPhonePlate::~MegaPhonePlate()
{
    // The knob must let go of the look-and-feel before the plate's members are destroyed.
    intensityKnob.setLookAndFeel (nullptr);
}

void MegaPhonePlate::sliderValueChanged (juce::Slider* slider)
{
    if (intensityLink.isFor (slider))
        intensityLink.knobMoved();
}

void MegaPhonePlate::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    backgroundGradient = juce::ColourGradient (backgroundColours[0], 0.0f, 0.0f, backgroundColours[3], 0.0f, (float) h, false);
    backgroundGradient.addColour (0.15, backgroundColours[1]);
    backgroundGradient.addColour (0.88, backgroundColours[2]);

    const auto powerWidth = juce::jmin (w, powerColumnMaximum);
    // The width still free, counted from the left. At 700 the power column takes 512 to 700 and
    // the knob column 322 to 512, which leaves 322 for the pictures. On a narrow plate the later
    // parts shrink to 0, never below.
    auto rest = w - powerWidth;
    // The size comes first because setCentrePosition works out the top left corner from the
    // current size.
    powerSwitch->setSize (buttonSide, buttonSide);
    powerSwitch->setCentrePosition (rest + powerWidth / 2, h / 2 + controlDrop);
    placePlateLabel (powerLabel, { rest + powerWidth / 2, h / 2 - captionRise }, 0, captionExtraWidth);

    const auto knobWidth = juce::jmin (rest, knobColumnMaximum);
    rest -= knobWidth;
    knobArea = { rest, 0, knobWidth, h };
    knobGradient = juce::ColourGradient (juce::Colour (0xffffffff), 0.0f, (float) knobArea.getY(),
                                         juce::Colour (0xffe0e0e0), 0.0f, (float) knobArea.getBottom(), false);
    const juce::Point<int> knobCentre { knobArea.getCentreX(), h / 2 + controlDrop };
    intensityKnob.setSize (knobSide, knobSide);
    intensityKnob.setCentrePosition (knobCentre);
    placePlateLabel (intensityLabel, { knobCentre.x, h / 2 - captionRise }, 4, captionExtraWidth);

    // One dot and one mark per knob position, on the knob's own sweep.
    const auto cx = (float) knobCentre.x;
    const auto cy = (float) knobCentre.y;
    // The sweep is read from the knob itself, so the ring stays right if the constructor's angles
    // change.
    const auto start = intensityKnob.getRotaryParameters().startAngleRadians;
    const auto end = intensityKnob.getRotaryParameters().endAngleRadians;
    for (int i = 0; i < numPositions; ++i)
    {
        // The first position falls on the sweep's start and the last on its end, as the division
        // is by the number of gaps and not of dots.
        const auto turn = juce::AffineTransform::rotation (start + (float) i * (end - start) / (float) (numPositions - 1), cx, cy);
        const auto at = [&] (int distance)
        {
            // Starts straight above the centre and is then turned. The knob's half side is 39, so
            // dots lie 46 px and marks 58 px from the centre.
            const auto p = juce::Point<float> (cx, cy - (float) (knobSide / 2 + distance)).transformedBy (turn);
            return juce::Point<int> ((int) p.x, (int) p.y);
        };

        const auto dot = at (dotDistance);
        auto& path = scaleDots[(size_t) i];
        // resized runs again at each new size; without clearing, the dots of earlier layouts would
        // stay in the path.
        path.clear();
        path.addEllipse ((float) (dot.x - 2), (float) (dot.y - 2), 5.0f, 5.0f);

        auto& mark = scaleLabels[(size_t) i];
        const auto font = mark.getFont();
        // The box is generous, twice the text's size: text 10 px wide gets 25 px. It uses the font
        // set in the constructor.
        mark.setBounds (juce::Rectangle<int> (2 * (int) std::ceil (font.getStringWidthFloat (mark.getText())) + 5, 2 * (int) font.getHeight())
                            .withCentre (at (markDistance)));
    }

    // Here rest is the width left of both columns, so these lines must follow the subtraction
    // above. At 322 the picture starts at x = 97 and the title at x = 65.
    pictureArea = { rest / 2 - 64, h / 2 - 67, 129, 94 };
    titleArea = { rest / 2 - 96, h / 2 + 33, 193, 35 };
}

void MegaPhonePlate::paint (juce::Graphics& g)
{
    g.setGradientFill (backgroundGradient);
    g.fillAll();

    // Painted over the full background, so the knob's column has to come second, and the dots
    // after it.
    g.setGradientFill (knobGradient);
    g.fillRect (knobArea);

    g.setColour (juce::Colour (scaleColour));
    for (const auto& dot : scaleDots)
        g.fillPath (dot);

    if (picture != nullptr)
        picture->drawWithin (g, pictureArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
    if (title != nullptr)
        title->drawWithin (g, titleArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
