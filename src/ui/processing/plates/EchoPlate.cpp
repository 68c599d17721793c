/*
 * Builds the echo plate, lays it out and paints it. Control runs in a ring: a knob movement
 * reaches sliderValueChanged, which hands it to the matching link, and the link writes the
 * parameter; a parameter's changed signal goes back through the link's showValue to the knob.
 * resized works out the areas, gradients and dots that paint later only reads, so a new size must
 * pass through resized before it shows correctly.
 */
#include "EchoPlate.h"
#include "PlateLabelStyle.h"

#include <MixoraResources.h>

namespace
{
constexpr int headerMaximum = 55;
constexpr int columnMaximum = 138;      // the power switch's column
constexpr int switchWidth = 40, switchHeight = 105;
constexpr int bigKnobSide = 117;
constexpr int rightMargin = 20, knobGap = 30, filterMargin = 20;
constexpr int smallKnobSide = 57;
constexpr int smallKnobRaise = 28;      // the small knobs' centres above the body's middle
constexpr int captionDrop = 58;         // a big knob's caption centre below the knob's
constexpr int scaleRadius = 38;         // the scale ends' distance from a small knob's centre
// 135 degrees, the same sweep that prepareKnob gives the knobs; changing one without the other
// would put the scale dots away from the knob's real ends.
constexpr float sweepEnd = 2.3561945f;  // radians either side of twelve o'clock

// Low cut start and end, then high cut start and end. resized relies on this order when it picks a
// centre and an angle by index.
const char* const scaleTexts[] = { "20Hz", "500Hz", "1kHz", "20kHz" };

void prepareKnob (EffectRotary& knob, juce::LookAndFeel& lookAndFeel, juce::Slider::Listener& listener,
                  juce::Component& parent, const char* id)
{
    const auto pi = juce::MathConstants<float>::pi;
    knob.setLookAndFeel (&lookAndFeel);
    // From 225 to 495 degrees clockwise from twelve o'clock, which is -135 to +135 around the top,
    // so the value 0.5 points straight up (360 degrees).
    knob.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
    // An interval of 0 leaves the value unsnapped. The range has to be set before a link's
    // showValue runs, since the link limits its result to it.
    knob.setRange (0.0, 1.0, 0.0);
    knob.addListener (&listener);
    knob.setComponentID (id);
    parent.addAndMakeVisible (knob);
}
} // namespace

EchoPlate::EchoPlate()
    : title (juce::Drawable::createFromImageData (MixoraResources::EchoTitle_svg, (size_t) MixoraResources::EchoTitle_svgSize)),
      powerSwitch (std::make_unique<PowerSwitch> (settings.on)),
      knobLookAndFeel (std::make_unique<EchoLookAndFeel>()),
      filterKnobLookAndFeel (std::make_unique<ReverbLookAndFeel> (0)),
      levelLink (levelKnob, settings.mix, EffectKnobLaw::linear),
      delayLink (delayKnob, settings.delay, EffectKnobLaw::linear),
      decayLink (decayKnob, settings.decay, EffectKnobLaw::linear),
      lowCutLink (lowCutKnob, settings.lowCut, EffectKnobLaw::lowCut),
      highCutLink (highCutKnob, settings.highCut, EffectKnobLaw::highCut)
{
    bodyColours = { juce::Colour (0xff131313), juce::Colour (0xff3d3d3d), juce::Colour (0xff171717) };
    headerColours = { juce::Colour (0xffc4c4c4), juce::Colour (0xff868686), juce::Colour (0xff9e9e9e), juce::Colour (0xff9a9a9a),
                      juce::Colour (0xff787878), juce::Colour (0xff868686), juce::Colour (0xffaaaaaa), juce::Colour (0xffbfbfbf) };

    addAndMakeVisible (*powerSwitch);

    prepareKnob (levelKnob, *knobLookAndFeel, *this, *this, "levelKnob");
    prepareKnob (delayKnob, *knobLookAndFeel, *this, *this, "delayKnob");
    prepareKnob (decayKnob, *knobLookAndFeel, *this, *this, "decayKnob");
    prepareKnob (lowCutKnob, *filterKnobLookAndFeel, *this, *this, "lowCutKnob");
    prepareKnob (highCutKnob, *filterKnobLookAndFeel, *this, *this, "highCutKnob");

    const auto caption = [this] (juce::Label& label, const char* key)
    { applyPlateLabelStyle (label, juce::translate (key).toUpperCase(), 18.0f, juce::Colour (amber), *this); };
    caption (levelLabel, "LEVEL");
    caption (delayLabel, "DELAY");
    caption (decayLabel, "DECAY");
    caption (lowCutLabel, "LOW CUT");
    caption (highCutLabel, "HIGH CUT");

    // Unlike the captions, these texts are not translated. scaleTexts needs an entry for each of
    // the four labels.
    for (size_t i = 0; i < scaleLabels.size(); ++i)
        applyPlateLabelStyle (scaleLabels[i], scaleTexts[i], 11.75f, juce::Colour (amber), *this);

    // The slot holds a reference to a link that is a member of this plate. No endless loop arises:
    // after knobMoved sets the parameter, showValue finds that the knob already gives exactly that
    // value and returns. The asynchronous notification makes sliderValueChanged run later, not
    // inside the parameter's own signal.
    const auto follow = [] (EffectKnobLink& link) { return [&link] (float v) { link.showValue (v, juce::sendNotificationAsync); }; };
    parameterConnections = { settings.mix.changed.connect (follow (levelLink)), settings.lowCut.changed.connect (follow (lowCutLink)),
                             settings.highCut.changed.connect (follow (highCutLink)), settings.delay.changed.connect (follow (delayLink)),
                             settings.decay.changed.connect (follow (decayLink)) };

    // The knobs take the parameters' initial values without notifying, so that this first display
    // doesn't come back through sliderValueChanged as an edit.
    levelLink.showValue (settings.mix.get(), juce::dontSendNotification);
    delayLink.showValue (settings.delay.get(), juce::dontSendNotification);
    decayLink.showValue (settings.decay.get(), juce::dontSendNotification);
    lowCutLink.showValue (settings.lowCut.get(), juce::dontSendNotification);
    highCutLink.showValue (settings.highCut.get(), juce::dontSendNotification);
}

EchoPlate::~EchoPlate()
{
    // Members are destroyed in reverse order of declaration, so both look-and-feels go before the
    // knobs. Without this the knobs would still point at destroyed objects.
    for (auto* knob : { &lowCutKnob, &highCutKnob, &levelKnob, &delayKnob, &decayKnob })
        knob->setLookAndFeel (nullptr);
}

void EchoPlate::sliderValueChanged (juce::Slider* slider)
{
    // Each link has its own knob, so at most one of them answers.
    for (auto* link : { &levelLink, &delayLink, &decayLink, &lowCutLink, &highCutLink })
        if (link->isFor (slider))
            link->knobMoved();
}

void EchoPlate::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto headerHeight = juce::jmin (h, headerMaximum);
    headerArea = { 0, 0, w, headerHeight };
    const auto bodyHeight = h - headerHeight;
    bodyArea = { 0, headerHeight, w, bodyHeight };

    // A brushed-metal strip, slightly slanted.
    headerGradient = juce::ColourGradient (headerColours[0], (float) (w / 2 - 3), -22.0f, headerColours[7], (float) (w / 2 + 3), 83.0f, false);
    // The six inner stops take headerColours 1 to 6; colours 0 and 7 are already the gradient's
    // ends. Those ends lie at y = -22 and 83, outside the strip, so at mid-width a strip of 55 px
    // shows only about 0.21 to 0.73 of the gradient.
    const float stops[] = { 0.15714286f, 0.2857143f, 0.37857142f, 0.5642857f, 0.67142856f, 0.8142857f };
    for (size_t i = 0; i < std::size (stops); ++i)
        headerGradient.addColour (stops[i], headerColours[i + 1]);

    bodyGradient = juce::ColourGradient (bodyColours[0], (float) bodyArea.getX(), (float) bodyArea.getY(),
                                         bodyColours[2], (float) bodyArea.getX(), (float) bodyArea.getBottom(), false);
    bodyGradient.addColour (0.56, bodyColours[1]);

    titleArea = { headerArea.getX() + headerArea.getWidth() / 2 - 111, headerArea.getY() + headerArea.getHeight() / 2 - 15, 223, 30 };

    const auto columnWidth = juce::jmin (w, columnMaximum);
    powerSwitch->setBounds ((columnWidth - switchWidth) / 2, headerHeight + (bodyHeight - switchHeight) / 2, switchWidth, switchHeight);

    // Centres a row of big knobs in the body. A body of 217 gives an inset of 50 and a row of 117;
    // a body of 218 gives 50 and 118, and the extra pixel does no harm as the knob is drawn in the
    // largest centred square.
    const auto inset = (bodyHeight - bigKnobSide) / 2;
    // The row is cut from both ends and the filter knobs get what is left, so the order of the
    // cuts is the layout. At a width of 800 the level knob takes 138 to 255, decay 663 to 780 and
    // delay 516 to 633, which leaves 275 to 496 for the filters after their margins.
    auto rest = juce::Rectangle<int> (columnWidth, headerHeight + inset, w - columnWidth, bodyHeight - 2 * inset);
    levelKnob.setBounds (rest.removeFromLeft (bigKnobSide));
    rest.removeFromRight (rightMargin);
    decayKnob.setBounds (rest.removeFromRight (bigKnobSide));
    rest.removeFromRight (knobGap);
    delayKnob.setBounds (rest.removeFromRight (bigKnobSide));
    rest.removeFromLeft (filterMargin);
    rest.removeFromRight (filterMargin);

    const auto filterWidth = rest.getWidth();
    // An odd width gives its spare pixel to the low cut: 221 splits into 111 and 110.
    const auto lowCutPart = rest.removeFromLeft (filterWidth - filterWidth / 2);
    const auto smallKnobY = headerHeight + bodyHeight / 2 - smallKnobRaise;
    const juce::Point<int> lowCutCentre { lowCutPart.getCentreX(), smallKnobY };
    const juce::Point<int> highCutCentre { rest.getCentreX(), smallKnobY };
    const auto half = smallKnobSide / 2;
    lowCutKnob.setBounds (lowCutCentre.x - half, lowCutCentre.y - half, smallKnobSide, smallKnobSide);
    highCutKnob.setBounds (highCutCentre.x - half, highCutCentre.y - half, smallKnobSide, smallKnobSide);

    for (auto [label, knob] : { std::pair (&levelLabel, &levelKnob), std::pair (&delayLabel, &delayKnob), std::pair (&decayLabel, &decayKnob) })
        placePlateLabel (*label, knob->getBounds().getCentre().translated (0, captionDrop), 2);

    // Read back from a caption that the loop above has just placed, so all five captions share one
    // line although the small knobs sit higher.
    const auto captionY = levelLabel.getBounds().getCentreY();
    placePlateLabel (lowCutLabel, { lowCutCentre.x, captionY }, 2);
    placePlateLabel (highCutLabel, { highCutCentre.x, captionY }, 2);

    // The ends of each filter scale: the point above the knob turned to the sweep's start and end.
    const juce::Point<int> centres[] = { lowCutCentre, lowCutCentre, highCutCentre, highCutCentre };
    for (size_t i = 0; i < scaleDots.size(); ++i)
    {
        const auto c = centres[i].toFloat();
        // Even entries are a scale's start, odd ones its end. For a centre at x = 330 the start
        // angle carries the point 38 px above the knob to about 27 px left of the centre and 27 px
        // below it, so p.x is 303.
        const auto angle = i % 2 == 0 ? -sweepEnd : sweepEnd;
        const auto end = juce::Point<float> (c.x, c.y - (float) scaleRadius).transformedBy (juce::AffineTransform::rotation (angle, c.x, c.y));
        const juce::Point<int> p { (int) end.x, (int) end.y };
        scaleDots[i] = { p.x - 2, p.y - 2, 5, 5 };
        // Half the text's measured height plus 5 px puts the text under its dot whatever height
        // the font gives it.
        placePlateLabel (scaleLabels[i], { p.x, p.y + plateLabelSize (scaleLabels[i], 2).getHeight() / 2 + 5 }, 2);
    }
}

void EchoPlate::paint (juce::Graphics& g)
{
    g.setGradientFill (headerGradient);
    g.fillRect (headerArea);
    g.setGradientFill (bodyGradient);
    g.fillRect (bodyArea);

    // createFromImageData returns null for data it can't read; the plate then goes without its
    // title.
    if (title != nullptr)
        title->drawWithin (g, titleArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colour (amber));
    for (const auto& dot : scaleDots)
        g.fillEllipse (dot.toFloat());
}
