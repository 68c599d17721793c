/*
 * Keeps two knobs and a readout in step with the single `semitones` value. A knob's move goes
 * through sliderValueChanged to its link, which stores it; the value's change signal then runs
 * setSemitones, which moves both knobs and rewrites the readout. The `fineTurning` flag tells
 * setSemitones whether the change began at the fine knob. resized works out the areas that paint
 * fills behind the child components.
 */
#include "PitchShiftPlate.h"
#include "PlateLabelStyle.h"

#include <MixoraResources.h>

#include <cmath>

namespace
{
constexpr int topMargin = 14, bandHeight = 47;
constexpr int rowHeight = 116;
constexpr int rightMargin = 46, columnGap = 20;
constexpr int knobColumnWidth = 109, displayWidth = 310;
constexpr int captionHeight = 28, knobHeight = 79;
constexpr int semitonesRise = 50, semitonesHeight = 27;   // the "Semitones" caption in the readout box
constexpr float boxCorner = 2.5f;
constexpr double maximumShift = 12.0;

void prepareKnob (EffectRotary& knob, juce::LookAndFeel& lookAndFeel, const char* description, juce::Slider::Listener& listener,
                  juce::Component& parent, const char* id)
{
    knob.setLookAndFeel (&lookAndFeel);
    knob.setOpaque (false);
    knob.setDescription (juce::translate (description));
    knob.addListener (&listener);
    knob.setComponentID (id);
    parent.addAndMakeVisible (knob);
}
} // namespace

// Both links are bound to the same value and differ in knob and law. The ranges are set before the
// first setSemitones call, because the knobs clamp and snap what they are shown. That call is
// needed because connecting to the signal does not report the current value.
PitchShiftPlate::PitchShiftPlate()
    : title (juce::Drawable::createFromImageData (MixoraResources::PitchShiftTitle_svg, (size_t) MixoraResources::PitchShiftTitle_svgSize)),
      powerSwitch (std::make_unique<PowerSwitch> (on)),
      knobLookAndFeel (std::make_unique<PitchShiftLookAndFeel>()),
      coarseLink (coarseKnob, semitones, EffectKnobLaw::linear),
      fineLink (fineKnob, semitones, EffectKnobLaw::tenths)
{
    const auto colour = juce::Colour (textColour);
    applyPlateLabelStyle (coarseLabel, juce::translate ("Coarse"), 18.5f, colour, *this);
    applyPlateLabelStyle (fineLabel, juce::translate ("Fine"), 18.5f, colour, *this);
    applyPlateLabelStyle (semitonesLabel, "Semitones", 18.5f, colour, *this);
    applyPlateLabelStyle (valueLabel, {}, 37.0f, colour, *this);

    prepareKnob (coarseKnob, *knobLookAndFeel, "Coarse grain", *this, *this, "coarseKnob");
    prepareKnob (fineKnob, *knobLookAndFeel, "Fine grain", *this, *this, "fineKnob");
    coarseKnob.setRange (-maximumShift, maximumShift, 1.0);
    fineKnob.setRange (-maximumShift, maximumShift, (double) 0.1f);   // a tenth in single precision

    addAndMakeVisible (*powerSwitch);

    semitonesConnection = semitones.changed.connect ([this] (float x) { setSemitones (x); });
    setSemitones (semitones.get());
}

PitchShiftPlate::~PitchShiftPlate()
{
    // The look-and-feel is declared after the knobs and so is destroyed before them; they must let
    // go of it first.
    coarseKnob.setLookAndFeel (nullptr);
    fineKnob.setLookAndFeel (nullptr);
}

juce::String PitchShiftPlate::readoutText (float x)
{
    // From 0 up the sign is a plus; a negative zero reads "+0.0" too.
    return x >= 0.0f ? juce::String::formatted ("+%.1f", (double) std::abs (x)) : juce::String::formatted ("%.1f", (double) x);
}

// Turning the fine knob from 7.0 to 7.4 leaves the coarse knob at 7. Turning it on to 7.6 moves
// the coarse knob to 8, whose later notification stores 8.0 and brings the fine knob to 8.0 as
// well. The same 7.6 arriving from outside moves the coarse knob silently and stays 7.6.
void PitchShiftPlate::setSemitones (float x)
{
    // The coarse knob stores its whole semitone only when the fine knob took it along; a value from
    // outside (a pad being bound) keeps its tenths and only moves the coarse knob to the nearest.
    coarseLink.showValue (x, fineTurning ? juce::sendNotificationAsync : juce::dontSendNotification);
    fineLink.showValue (x, juce::sendNotificationAsync);

    // A value no knob can show reads as the knobs show it until the knobs' value is written back.
    const auto shown = fineLink.isShowable (x) ? x : (float) fineKnob.getValue();
    valueLabel.setText (readoutText (shown), juce::dontSendNotification);
}

void PitchShiftPlate::sliderValueChanged (juce::Slider* slider)
{
    if (coarseLink.isFor (slider))
    {
        coarseLink.knobMoved();
    }
    else if (fineLink.isFor (slider))
    {
        // The flag is up only while the store runs setSemitones. The coarse knob's own
        // notification comes later, when the flag is down again, so it is handled as an ordinary
        // coarse move.
        const juce::ScopedValueSetter<bool> turning (fineTurning, true);
        fineLink.knobMoved();
    }
}

void PitchShiftPlate::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    auto rest = juce::Rectangle<int> (0, 0, w, h);
    rest.removeFromTop (topMargin);
    bandArea = rest.removeFromTop (bandHeight);
    titleArea = bandArea.withSizeKeepingCentre (230, 41);

    // The row is centred in what the band leaves. At a height of 200 that is 139, the inset is 11
    // and the row is 117 high; below 116 the inset is 0 and the row shrinks.
    const auto inset = juce::jmax (0, (rest.getHeight() - rowHeight) / 2);
    auto row = rest.reduced (0, inset);

    // The caption box takes the bottom 28 pixels and the knob at most 79 from the top, so a short
    // column shrinks the knob to nothing before the caption.
    const auto knobColumn = [] (juce::Rectangle<int> column, juce::Rectangle<int>& box, juce::Label& caption, juce::Slider& knob)
    {
        box = column.withTop (column.getBottom() - juce::jmin (column.getHeight(), captionHeight));
        caption.setBounds (box);
        knob.setBounds (column.withHeight (juce::jmax (0, juce::jmin (column.getHeight() - captionHeight, knobHeight))));
    };

    // Columns are cut from the right and use 614 pixels, so a width of 800 leaves the switch 186.
    // In a narrow plate the leftmost columns run out first.
    row.removeFromRight (rightMargin);
    knobColumn (row.removeFromRight (knobColumnWidth), fineBox, fineLabel, fineKnob);
    row.removeFromRight (columnGap);

    displayArea = row.removeFromRight (displayWidth);
    semitonesLabel.setBounds (displayArea.getX(), displayArea.getBottom() - semitonesRise, displayArea.getWidth(), semitonesHeight);
    valueLabel.setBounds (displayArea.withHeight (juce::jmax (0, displayArea.getHeight() - semitonesRise)));
    row.removeFromRight (columnGap);

    knobColumn (row.removeFromRight (knobColumnWidth), coarseBox, coarseLabel, coarseKnob);

    powerSwitch->setBounds (row);
}

void PitchShiftPlate::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff494949));

    g.setColour (juce::Colour (0xff1e1e1e));
    g.fillRect (bandArea);
    if (title != nullptr)
        title->drawWithin (g, titleArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colour (0xff000000));
    // The boxes lie behind the labels, which are child components and paint after this.
    for (const auto& box : { fineBox, displayArea, coarseBox })
        g.fillRoundedRectangle (box.toFloat(), boxCorner);
}
