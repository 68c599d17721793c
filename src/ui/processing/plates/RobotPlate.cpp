/*
 * Ties the knob and the three type buttons to one property, `mix`: each button writes it directly,
 * the knob writes it through typeLink, and its change signal carries the value back to the knob.
 * The controls therefore never talk to each other. All geometry is worked out in resized() and
 * kept in members, and paint() only fills it, apart from the grille bars, whose places are
 * constants.
 */
#include "RobotPlate.h"

#include <MixoraResources.h>

namespace
{
constexpr int titleStripMaximum = 34, gapMaximum = 4;
constexpr int separatorWidth = 743;
constexpr int knobSide = 77, knobDrop = 107;        // the knob's top below the separator
constexpr int switchWidth = 40, switchHeight = 105;
constexpr float third = juce::MathConstants<float>::pi / 3.0f;   // from one knob position to the next
constexpr int grilleBars = 18, grilleSpacing = 13;
constexpr int grilleLeft = 150, grilleRight = 529;  // the first bar of each half

/** The types' button sizes and their centres' distances above the knob's centre. */
struct TypePlace
{
    int width, height, distance;
    // Radians clockwise from straight above the knob.
    float angle;
};
// Indexed like typeButtons, so the row order must follow the types' order.
const TypePlace typePlaces[] = { { 45, 45, 75, -third }, { 55, 55, 80, 0.0f }, { 56, 76, 75, third } };
} // namespace

RobotPlate::RobotPlate()
    : knobLookAndFeel (std::make_unique<RobotLookAndFeel>()),
      typeButtons { std::make_unique<RobotTypeButton> (0.0f, mix), std::make_unique<RobotTypeButton> (1.0f / 3.0f, mix),
                    std::make_unique<RobotTypeButton> (2.0f / 3.0f, mix) },
      title (juce::Drawable::createFromImageData (MixoraResources::RobotTitle_svg, (size_t) MixoraResources::RobotTitle_svgSize)),
      powerSwitch (std::make_unique<PowerSwitch> (on)),
      typeLink (typeKnob, mix, EffectKnobLaw::robotType)
{
    setOpaque (false);

    typeKnob.setLookAndFeel (knobLookAndFeel.get());
    typeKnob.setOpaque (false);
    typeKnob.setSize (knobSide, knobSide);
    typeKnob.addListener (this);
    // The sweep runs from 300 to 420 degrees, 60 to either side of straight up, so the range's
    // three whole steps fall exactly one `third` apart, as the dots and buttons do.
    typeKnob.setRotaryParameters (5.0f * third, 7.0f * third, true);
    typeKnob.setRange (0.0, 2.0, 1.0);
    typeKnob.setComponentID ("typeKnob");
    addAndMakeVisible (typeKnob);

    for (size_t i = 0; i < typeButtons.size(); ++i)
    {
        // The size has to be set here, because resized() only moves the buttons' centres.
        typeButtons[i]->setSize (typePlaces[i].width, typePlaces[i].height);
        typeButtons[i]->setComponentID ("type" + juce::String ((int) i));
        addAndMakeVisible (*typeButtons[i]);
    }

    addAndMakeVisible (*powerSwitch);

    mixConnection = mix.changed.connect ([this] (float v) { typeLink.showValue (v, juce::sendNotificationAsync); });
    // The first value is shown without notification, so building the plate does not come back
    // through sliderValueChanged.
    typeLink.showValue (mix.get(), juce::dontSendNotification);
}

RobotPlate::~RobotPlate()
{
    // knobLookAndFeel is declared after typeKnob and so is destroyed before it; the knob must let
    // go of it first.
    typeKnob.setLookAndFeel (nullptr);
}

void RobotPlate::sliderValueChanged (juce::Slider* slider)
{
    if (typeLink.isFor (slider))
        typeLink.knobMoved();
}

void RobotPlate::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The title strip takes its height first and the separator next, each up to its maximum, so a
    // very low plate gives zero heights rather than negative ones.
    const auto t = juce::jmin (h, titleStripMaximum);
    titleArea = { (w - 114) / 2, (t - 20) / 2, 114, 20 };
    const auto g = juce::jmin (h - t, gapMaximum);

    const auto x = (w - separatorWidth) / 2;
    // Taken from x on both sides to stay symmetrical: at w = 821, x is 39 and the width 743; at w
    // = 800, x is 28 and the width 744.
    const auto width = (float) juce::jmax (0, w - 2 * x);
    const auto half = (float) g / 2.0f;
    separatorUpper.clear();
    separatorUpper.addRoundedRectangle ((float) x, (float) t, width, half, 2.0f, 2.0f, true, true, false, false);
    separatorLower.clear();
    separatorLower.addRoundedRectangle ((float) x, (float) t + half, width, half, 2.0f, 2.0f, false, false, true, true);

    const auto bodyCentreY = t + g + (h - t - g) / 2;
    grilleBar.clear();
    // The bar is centred on the area below the separator and stands at x = 0, so paint() need only
    // shift it sideways.
    grilleBar.addRoundedRectangle (0.0f, (float) bodyCentreY - 66.5f, 5.4f, 133.0f, 2.0f);

    knobCentre = { w / 2, t + g + knobDrop + knobSide / 2 };
    typeKnob.setCentrePosition (knobCentre);
    const auto cx = (float) knobCentre.x;
    const auto cy = (float) knobCentre.y;
    positionDot.clear();
    positionDot.addEllipse (cx - 2.5f, cy - 42.5f, 5.0f, 5.0f);

    for (size_t i = 0; i < typeButtons.size(); ++i)
    {
        const auto& place = typePlaces[i];
        // Each centre starts straight above the knob and is turned about it: type 0, at distance
        // 75 and -60 degrees, lands about 65 to the left and 37.5 above.
        const auto p = juce::Point<float> (cx, cy - (float) place.distance).transformedBy (juce::AffineTransform::rotation (place.angle, cx, cy));
        typeButtons[i]->setCentrePosition ((int) p.x, (int) p.y);
    }

    switchArea = { w - 75, bodyCentreY - 52, switchWidth, switchHeight };
    powerSwitch->setBounds (switchArea);
}

void RobotPlate::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff575148), 0.0f, 0.0f, juce::Colour (0xff28251d), 0.0f, (float) getHeight(), false));
    g.fillAll();

    if (title != nullptr)
        title->drawWithin (g, titleArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colour (0xff312c21));
    g.fillPath (separatorUpper);
    g.setColour (juce::Colour (0xff676051));
    g.fillPath (separatorLower);

    // The speaker grille, at fixed places.
    for (int i = 0; i < grilleBars; ++i)
    {
        // Nine bars in each half: i = 0 to 8 stand at 150 to 254, i = 9 to 17 at 529 to 633.
        const auto left = (float) (i < grilleBars / 2 ? grilleLeft + grilleSpacing * i : grilleRight + grilleSpacing * (i - grilleBars / 2));
        // The path's translation does not move the fill, so each bar needs a gradient at its own
        // left edge.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff000000), left, 0.0f, juce::Colour (0xff343028), left + 5.4f, 0.0f, false));
        g.fillPath (grilleBar, juce::AffineTransform::translation (left, 0.0f));
    }

    g.setColour (juce::Colour (0xffc4c4c4));
    for (auto angle : { -third, 0.0f, third })
        g.fillPath (positionDot, juce::AffineTransform::rotation (angle, (float) knobCentre.x, (float) knobCentre.y));
}
