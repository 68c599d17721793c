/*
 * Builds the reverb editor, in which four knobs and a switch edit the values in `settings`. A
 * knob's move goes through sliderValueChanged to its link, which stores the value; a change of a
 * stored value comes back through the connections made in the constructor and moves the knob. The
 * model value passes through setModel, which also picks the room name shown. resized computes the
 * centres, paths and areas, and paint draws from them.
 */
#include "ReverbPlate.h"
#include "PlateLabelStyle.h"

#include <app/shell/InterfaceFonts.h>

#include <MixoraResources.h>

namespace
{
constexpr juce::uint32 textColour = 0xffededed;
constexpr juce::uint32 markColour = 0xffc4c4c4;
constexpr int labelExtraHeight = 4;
constexpr float degrees = 0.017453292f;        // radians per degree
// This is 135 degrees, the same sweep as the 225 to 495 degrees given to the knobs, as 495 - 360 =
// 135. The two must change together or the marks leave the pointer's end positions.
constexpr float sweepEnd = 2.3561945f;         // the knobs' sweep, radians either side of twelve o'clock
constexpr float hookAngle = 0.7853982f;
constexpr int cutRadius = 28, levelRadius = 38, modelRadius = 51;

/** The scale decorations of a knob of radius r centred on c: a tick above the knob and, where the
    tick ends, a hook bent outwards for the sweep's start and one for its end. */
void makeScale (juce::Point<int> c, int r, juce::Path& tick, juce::Path& startHook, juce::Path& endHook)
{
    // Everything is built at twelve o'clock and turned into place by paint. The start hook is bent
    // by +45 degrees and later turned by -135, which makes -90, so it lies level and points left;
    // the end hook comes to +90 and points right.
    const auto x = (float) c.x;
    const auto top = (float) (c.y - r - 12);
    tick.clear();
    tick.addLineSegment ({ x, (float) (c.y - r), x, top }, 1.0f);

    for (auto [hook, angle] : { std::pair (&startHook, hookAngle), std::pair (&endHook, -hookAngle) })
    {
        hook->clear();
        hook->addLineSegment ({ x, top, x, top - 10.0f }, 1.0f);
        hook->applyTransform (juce::AffineTransform::rotation (angle, x, top));
    }
}

void prepareKnob (EffectRotary& knob, ReverbLookAndFeel& lookAndFeel, float startDegrees, float endDegrees, int size,
                  double maximum, juce::Slider::Listener& listener, const char* description, juce::Component& parent, const char* id)
{
    knob.setLookAndFeel (&lookAndFeel);
    knob.setRotaryParameters (startDegrees * degrees, endDegrees * degrees, true);
    knob.setSize (size, size);
    // A maximum above 1 marks a stepped knob: the model knob gets the whole positions 0 to 4,
    // while the others run from 0 to 1 without steps.
    knob.setRange (0.0, maximum, maximum > 1.0 ? 1.0 : 0.0);
    knob.addListener (&listener);
    knob.setAccessible (true);
    knob.setDescription (juce::translate (description));
    knob.setComponentID (id);
    parent.addAndMakeVisible (knob);
}
} // namespace

ReverbPlate::ReverbPlate()
    : powerSwitch (std::make_unique<PowerSwitch> (settings.on)),
      knobLookAndFeels { std::make_unique<ReverbLookAndFeel> (0), std::make_unique<ReverbLookAndFeel> (1), std::make_unique<ReverbLookAndFeel> (2) },
      title (juce::Drawable::createFromImageData (MixoraResources::ReverbTitle_svg, (size_t) MixoraResources::ReverbTitle_svgSize)),
      levelLink (levelKnob, settings.mix, EffectKnobLaw::linear),
      lowCutLink (lowCutKnob, settings.lowCut, EffectKnobLaw::lowCut),
      highCutLink (highCutKnob, settings.highCut, EffectKnobLaw::highCut),
      modelLink (modelKnob, settings.model, EffectKnobLaw::reverbModel)
{
    const auto label = [this] (juce::Label& l, const juce::String& text, float points)
    {
        applyPlateLabelStyle (l, text, points, juce::Colour (textColour), *this, true);
        // Labels are sized once, here. resized only moves them by their centres and reads their
        // widths and heights, so a later change of text or font would need a new size.
        l.setSize (plateLabelSize (l, labelExtraHeight).getWidth(), plateLabelSize (l, labelExtraHeight).getHeight());
    };
    label (levelLabel, juce::translate ("LEVEL").toUpperCase(), 19.5f);
    label (levelStartLabel, " 0", 19.5f);
    label (levelEndLabel, "10", 19.5f);
    label (lowCutLabel, juce::translate ("LOW CUT").toUpperCase(), 16.0f);
    label (lowCutStartLabel, "20", 16.0f);
    label (lowCutEndLabel, "500", 16.0f);
    label (highCutLabel, juce::translate ("HIGH CUT").toUpperCase(), 16.0f);
    label (highCutStartLabel, "1K", 16.0f);
    label (highCutEndLabel, "20K", 16.0f);
    label (switchOnLabel, " I ", 19.5f);
    label (switchOffLabel, " 0 ", 19.5f);
    const char* const sizeTexts[] = { " S ", " M ", " L ", " XL", "XXL" };
    for (size_t i = 0; i < sizeLabels.size(); ++i)
        label (sizeLabels[i], sizeTexts[i], 19.5f);

    // This label is styled by hand because its text changes with the model: it gets a fixed area
    // in resized instead of a size from its text, and setModel fills it in.
    modelNameLabel.setFont (getUIFontForPointHeight (19.5f, 0));
    modelNameLabel.setOpaque (false);
    modelNameLabel.setAccessible (true);
    modelNameLabel.setEditable (false, false);
    modelNameLabel.setColour (juce::Label::textColourId, juce::Colour (textColour));
    modelNameLabel.setJustificationType (juce::Justification::centred);
    modelNameLabel.setComponentID ("modelNameLabel");
    addAndMakeVisible (modelNameLabel);

    // Angles are in degrees clockwise from twelve o'clock. The model knob's 270 to 450 is the
    // upper half turn, from nine to three o'clock, which gives 45 degrees a step.
    prepareKnob (levelKnob, *knobLookAndFeels[1], 225.0f, 495.0f, levelKnobSize, 1.0, *this, "Level", *this, "levelKnob");
    prepareKnob (lowCutKnob, *knobLookAndFeels[0], 225.0f, 495.0f, smallKnobSize, 1.0, *this, "Low Cut Filter", *this, "lowCutKnob");
    prepareKnob (highCutKnob, *knobLookAndFeels[0], 225.0f, 495.0f, smallKnobSize, 1.0, *this, "High Cut Filter", *this, "highCutKnob");
    prepareKnob (modelKnob, *knobLookAndFeels[2], 270.0f, 450.0f, modelKnobSize, 4.0, *this, "Size Model", *this, "modelKnob");

    addAndMakeVisible (*powerSwitch);

    // The inner lambda refers to the link member itself, not to a copy, so the link must stay in
    // place while its connection stands. Notification is asynchronous, so a knob's rounding is
    // written back after the current change has been handled.
    const auto follow = [] (EffectKnobLink& link) { return [&link] (float v) { link.showValue (v, juce::sendNotificationAsync); }; };
    parameterConnections = { settings.mix.changed.connect (follow (levelLink)), settings.lowCut.changed.connect (follow (lowCutLink)),
                             settings.highCut.changed.connect (follow (highCutLink)),
                             settings.model.changed.connect ([this] (float model) { setModel (model); }) };

    // The first values are shown without notification, so opening the plate does not write these
    // three back. The model goes through setModel, which notifies later and may store a rounded
    // step.
    levelLink.showValue (settings.mix.get(), juce::dontSendNotification);
    lowCutLink.showValue (settings.lowCut.get(), juce::dontSendNotification);
    highCutLink.showValue (settings.highCut.get(), juce::dontSendNotification);
    setModel (settings.model.get());
}

ReverbPlate::~ReverbPlate()
{
    // The knobs point at look-and-feel objects the plate owns, so they let go before the members
    // are destroyed.
    for (auto* knob : { &levelKnob, &lowCutKnob, &highCutKnob, &modelKnob })
        knob->setLookAndFeel (nullptr);
}

void ReverbPlate::setModel (float model)
{
    modelLink.showValue (model, juce::sendNotificationAsync);

    // Only an exact step names a room: a value between steps keeps the name until the knob's
    // rounding writes the step back.
    const auto k = model * 5.0f;
    for (int step = 0; step < (int) std::size (modelNames); ++step)
        if (k == (float) step)
            modelNameLabel.setText (juce::translate (modelNames[step]), juce::dontSendNotification);

    modelNameLabel.repaint();
}

void ReverbPlate::sliderValueChanged (juce::Slider* slider)
{
    for (auto* link : { &levelLink, &lowCutLink, &highCutLink, &modelLink })
        if (link->isFor (slider))
            link->knobMoved();
}

// The columns are placed at fixed distances from the plate's middle, so a wider plate adds space
// only at the sides. At 800 x 200 the centres are at x = 90 for the switch, 210 for level, 344 and
// 456 for the cut filters and 630 for the model knob, all at y = 100. The cut centres come first
// because the others are measured from them.
void ReverbPlate::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    frameArea = { 16, 15, juce::jmax (0, w - 32), juce::jmax (0, h - 30) };
    framePath.clear();
    // The path runs 3 inside the frame area because paint strokes it 6 wide, which puts the
    // stroke's outer edge on the area's edge.
    framePath.addRoundedRectangle (frameArea.reduced (3).toFloat(), 8.0f);
    titleArea = { frameArea.getX() + frameArea.getWidth() / 2 - 42, frameArea.getY() - 3, 84, 13 };

    lowCutCentre = { w / 2 - 56, h / 2 };
    highCutCentre = { w / 2 + 56, h / 2 };

    // Both helpers use the label's own height, so captions keep a gap of 5 above the rim and end
    // marks start level with its bottom.
    const auto caption = [] (juce::Label& l, juce::Point<int> c, int r) { l.setCentrePosition (c.x, c.y - r - l.getHeight() / 2 - 5); };
    const auto below = [] (juce::Label& l, int x, juce::Point<int> c, int r) { l.setCentrePosition (x, c.y + r + l.getHeight() / 2); };

    for (auto [knob, c, tick, startHook, endHook, name, start, end] :
         { std::tuple (&lowCutKnob, lowCutCentre, &lowCutTick, &lowCutStartHook, &lowCutEndHook, &lowCutLabel, &lowCutStartLabel, &lowCutEndLabel),
           std::tuple (&highCutKnob, highCutCentre, &highCutTick, &highCutStartHook, &highCutEndHook, &highCutLabel, &highCutStartLabel, &highCutEndLabel) })
    {
        knob->setCentrePosition (c);
        makeScale (c, cutRadius, *tick, *startHook, *endHook);
        caption (*name, c, cutRadius);
        below (*start, c.x - cutRadius - start->getWidth() / 2, c, cutRadius);
        // A third of the width, not half, lets the end label reach a sixth of its width back under
        // the knob.
        below (*end, c.x + cutRadius + end->getWidth() / 3, c, cutRadius);
    }

    levelCentre = { lowCutCentre.x - levelRadius - cutRadius - 68, h / 2 };
    levelKnob.setCentrePosition (levelCentre);
    makeScale (levelCentre, levelRadius, levelTick, levelStartHook, levelEndHook);
    caption (levelLabel, levelCentre, levelRadius);
    below (levelStartLabel, levelCentre.x - levelRadius - levelStartLabel.getWidth() / 2, levelCentre, levelRadius);
    below (levelEndLabel, levelCentre.x + levelRadius + levelEndLabel.getWidth() / 2, levelCentre, levelRadius);

    const auto switchX = levelCentre.x - levelRadius - 12 - 70;
    powerSwitch->setSize (25, 67);
    powerSwitch->setCentrePosition (switchX, h / 2);
    // The 33 is half the switch's height of 67, rounded down, and 4 is the gap to the label.
    switchOnLabel.setCentrePosition (switchX, h / 2 - 33 - 4 - switchOnLabel.getHeight() / 2);
    switchOffLabel.setCentrePosition (switchX, h / 2 + 33 + 4 + switchOffLabel.getHeight() / 2);

    modelCentre = { highCutCentre.x + modelRadius + cutRadius + 95, h / 2 };
    modelKnob.setCentrePosition (modelCentre);
    const auto cx = (float) modelCentre.x;
    const auto cy = (float) modelCentre.y;
    modelTick.clear();
    // The tick starts 5 outside the knob's radius of 51 and is 18.75 long.
    modelTick.addLineSegment ({ cx, cy - 56.0f, cx, cy - 74.75f }, 2.25f);

    constexpr int tickLength = 18;   // the model tick's 18.75, truncated
    auto& small = sizeLabels[0];
    auto& large = sizeLabels[2];
    small.setCentrePosition (modelCentre.x - modelRadius - small.getWidth() / 2 - tickLength - 5, modelCentre.y);
    large.setCentrePosition (modelCentre.x, modelCentre.y - modelRadius - large.getHeight() / 2 - tickLength - 5);
    // The middle label must be placed before this, because its centre, turned by 45 degrees either
    // way about the knob, gives the places of its two neighbours. The outer two sit level with the
    // knob's centre.
    const auto top = large.getBounds().getCentre().toFloat();
    for (auto [mark, angle] : { std::pair (&sizeLabels[1], -hookAngle), std::pair (&sizeLabels[3], hookAngle) })
        mark->setCentrePosition (top.transformedBy (juce::AffineTransform::rotation (angle, cx, cy)).roundToInt());
    sizeLabels[4].setCentrePosition (modelCentre.x + modelRadius + small.getWidth() / 2 + tickLength + 8, modelCentre.y);

    modelNameArea = { modelCentre.x - 80, modelCentre.y + modelRadius + 10, 160, 27 };
    modelNameLabel.setBounds (modelNameArea);
}

void ReverbPlate::paint (juce::Graphics& g)
{
    // The gradient is tied to the plate's full height, so filling a small part with it again gives
    // the same colours as the background there.
    const auto background = juce::ColourGradient (juce::Colour (0xff394558), 0.0f, 0.0f, juce::Colour (0xff161d2f), 0.0f, (float) getHeight(), false);
    g.setGradientFill (background);
    g.fillAll();

    g.setColour (juce::Colour (textColour));
    g.strokePath (framePath, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The frame opens behind the title.
    g.setGradientFill (background);
    // Painted after the frame and before the title, this patch covers the stroke with 10 to spare
    // on each side of the title.
    g.fillRect (titleArea.getX() - 10, titleArea.getY(), titleArea.getWidth() + 20, titleArea.getHeight());
    if (title != nullptr)
        title->drawWithin (g, titleArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colour (markColour));
    for (auto [c, tick, startHook, endHook] : { std::tuple (levelCentre, &levelTick, &levelStartHook, &levelEndHook),
                                                std::tuple (lowCutCentre, &lowCutTick, &lowCutStartHook, &lowCutEndHook),
                                                std::tuple (highCutCentre, &highCutTick, &highCutStartHook, &highCutEndHook) })
    {
        // The paths are stored upright, so each is turned about its own knob's centre. The tick is
        // used at both ends, while each hook belongs to one.
        const auto atStart = juce::AffineTransform::rotation (-sweepEnd, (float) c.x, (float) c.y);
        const auto atEnd = juce::AffineTransform::rotation (sweepEnd, (float) c.x, (float) c.y);
        g.fillPath (*tick, atStart);
        g.fillPath (*startHook, atStart);
        g.fillPath (*tick, atEnd);
        g.fillPath (*endHook, atEnd);
    }

    // The first angle is 270 degrees and the step 45, so the five ticks stand at the model knob's
    // five positions.
    for (int i = 0; i < 5; ++i)
        g.fillPath (modelTick, juce::AffineTransform::rotation (4.712389f + (float) i * 0.7853981f, (float) modelCentre.x, (float) modelCentre.y));

    // This is only the box behind the room name; the label is a child and paints over it.
    g.setColour (juce::Colour (0xff000000));
    g.fillRoundedRectangle (modelNameArea.toFloat(), 3.5f);
}
