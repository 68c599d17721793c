/*
 * Edits two blocks of a channel, dunmor and veylaExciter, through four rotaries and three
 * switches, and mirrors them in a graph. A block's change signal runs its handler, which updates
 * switch, graph and knobs; in the other direction applyToDevice compares knobs with blocks and
 * writes back what differs, with applying raised so that the handlers leave the knobs alone.
 * bindToChannel must have built all four knobs before they are indexed, so the methods check the
 * size of rotaries first. updateEnablement derives the visible and enabled state from both blocks
 * and the panel's processing switch.
 */
#include "OstrelExciterProcessing.h"

#include "ChannelProcessing.h"
#include "FrequencyRotary.h"
#include "OnBoardProcessing.h"
#include "OstrelCompressorProcessing.h"

#include <app/shell/InterfaceFonts.h>
#include <session/ProcessingBlockSwitches.h>

#include <cmath>

namespace
{
constexpr int nextPage = 1;
constexpr int previousPage = 0;
constexpr int exciterKnobTop = 80;

// The knobs, in grid order: the low-end enhancer's column on the left, the exciter's on the right.
enum Knob
{
    // These values index rotaries, so their order must stay that of the addRotary calls in
    // bindToChannel.
    dunmorTune,
    veylaTune,
    dunmorDrive,
    veylaHarmonics,
    numKnobs
};

// The limits serve the knobs and also the scaling of the tune to 0..1 for the graph, so a changed
// range moves both together.
constexpr float dunmorTuneMin = 60.0f, dunmorTuneMax = 312.0f;
constexpr float veylaTuneMin = 600.0f, veylaTuneMax = 5000.0f;

// The section row and its titles.
const juce::Rectangle<int> dunmorToggleArea { 248, 101, 28, 28 };
const juce::Rectangle<int> dunmorLabelArea { 286, 101, 88, 28 };
const juce::Rectangle<int> veylaToggleArea { 459, 101, 28, 28 };
const juce::Rectangle<int> veylaLabelArea { 497, 101, 88, 28 };
constexpr int titleTop = 70, titleHeight = 20;
constexpr int dunmorTitleLeft = 252, veylaTitleLeft = 463;
constexpr juce::uint32 titleColour = 0xff919191;
constexpr float titlePoints = 16.0f;

void setIfFinite (LocalProperty<float>& property, float v)
{
    // A NaN or infinite value is dropped and the graph keeps what it showed before.
    if (std::isfinite (v))
        property.set (v);
}

/** Moves field to the knob's value unless the knob waits for the user; true when it changed. */
bool take (float& field, const ParameterRotary& knob, bool heldBack)
{
    // The comparison is exact, so an untouched knob that holds the block's own value causes no
    // write. A NaN field equals nothing and is replaced by the knob's value.
    if (heldBack || field == knob.value.get())
        return false;
    field = knob.value.get();
    return true;
}
} // namespace

OstrelExciterProcessing::OstrelExciterProcessing (LocalProperty<int>& pageIndex, LocalProperty<bool>& processing,
                                                  MixoraSession::AudioDeviceChannel& channelToShow,
                                                  const MeterLevels& levels, LocalProperty<int>& attached)
    : MixoraInputProcessingPanel (pageIndex, processing, juce::translate ("EXCITER/DUNMOR"), nextPage, previousPage, exciterKnobTop),
      channel (&channelToShow),
      levelSource (&levels),
      attachedProductId (&attached)
{
    addActiveControls (dunmorActiveLabel, *dunmorToggle, *this);
    addActiveControls (veylaActiveLabel, *veylaToggle, *this);
    addActiveControls (activeLabel, *activeToggle, *this);
    addChildComponent (graph);

    // The signal of shown dies with the page, so its connection needs no keeping. The attached
    // property belongs to the caller, hence the scoped connection that ends with the page.
    shown.changed.connect ([this] (bool s) { bindToChannel (s); });
    attachedProductConnection = attached.changed.connect ([this] (int id) { onAttachedProductChanged (id); });
    // The signal reports later changes only, so the device already attached is read here. As shown
    // is still false, this settles available without building knobs.
    onAttachedProductChanged (attached.get());
}

OstrelExciterProcessing::~OstrelExciterProcessing() = default;

void OstrelExciterProcessing::bindToChannel (bool isShown)
{
    // The subscriptions end before the knobs go, so no handler runs for a block while the set is
    // being rebuilt.
    veylaConnection.disconnect();
    dunmorConnection.disconnect();
    clearRotaries();
    if (! isShown)
        return;

    // One copy of each block serves both the knobs' start values and the handler calls below.
    const auto d = channel->dunmor.get();
    const auto v = channel->veylaExciter.get();
    if (available)
    {
        addRotary<FrequencyRotary> (juce::translate ("TUNE"), onBoardKnobStart (d.tuneHz, dunmorTuneMin, dunmorTuneMax),
                                    dunmorTuneMin, dunmorTuneMax, "Hz");
        addRotary<FrequencyRotary> (juce::translate ("TUNE"), onBoardKnobStart (v.tuneHz, veylaTuneMin, veylaTuneMax),
                                    veylaTuneMin, veylaTuneMax, "Hz");
        addRotary<ParameterRotary> (juce::translate ("DRIVE"), onBoardKnobStart (d.drivePercent, 0.0f, 100.0f), 0.0f, 100.0f, "%");
        addRotary<ParameterRotary> (juce::translate ("HARMONICS"), onBoardKnobStart (v.harmonicsPercent, 0.0f, 100.0f),
                                    0.0f, 100.0f, "%");
    }

    // A new binding does not change the page's size, so JUCE would not lay out the new knobs by
    // itself.
    resized();
    veylaConnection = channel->veylaExciter.changed.connect ([this] (const VeylaExciterParams& p) { onVeylaExciterParamsChanged (p); });
    dunmorConnection = channel->dunmor.changed.connect ([this] (const DunmorParams& p) { onDunmorParamsChanged (p); });
    // Connecting does not deliver the present values, so both handlers are called by hand; through
    // updateEnablement they also set whether the new knobs are enabled.
    onDunmorParamsChanged (d);
    onVeylaExciterParamsChanged (v);

    const bool sectionSwitches = ! isConsoleChannel (*channel);
    // The casts give the braced list a single element type, which the loop needs.
    for (juce::Component* c : { static_cast<juce::Component*> (dunmorToggle.get()), static_cast<juce::Component*> (&dunmorActiveLabel),
                                static_cast<juce::Component*> (veylaToggle.get()), static_cast<juce::Component*> (&veylaActiveLabel) })
        c->setVisible (sectionSwitches);
}

void OstrelExciterProcessing::onDunmorParamsChanged (const DunmorParams& p)
{
    // A notification would come back as a click, and buttonClicked would flip the block again.
    dunmorToggle->setToggleState (p.enabled, juce::dontSendNotification);
    graph.dunmorEnabled.set (p.enabled);
    setIfFinite (graph.dunmorDrive, p.drivePercent / 100.0f);
    // The graph takes the tune as a share of the knob's range: 186 Hz gives (186 - 60) / (312 -
    // 60) = 0.5.
    setIfFinite (graph.dunmorTune, (p.tuneHz - dunmorTuneMin) / (dunmorTuneMax - dunmorTuneMin));
    updateEnablement();

    // While applyToDevice writes, only the switch and the graph follow; the knobs already hold the
    // values being written.
    if (available && ! applying && rotaries.size() == numKnobs)
    {
        showDeviceValue (*rotaries[dunmorDrive], p.drivePercent);
        showDeviceValue (*rotaries[dunmorTune], p.tuneHz);
    }
}

void OstrelExciterProcessing::onVeylaExciterParamsChanged (const VeylaExciterParams& p)
{
    veylaToggle->setToggleState (p.enabled, juce::dontSendNotification);
    graph.veylaEnabled.set (p.enabled);
    setIfFinite (graph.veylaHarmonics, p.harmonicsPercent / 100.0f);
    setIfFinite (graph.veylaTune, (p.tuneHz - veylaTuneMin) / (veylaTuneMax - veylaTuneMin));
    updateEnablement();

    if (available && ! applying && rotaries.size() == numKnobs)
    {
        showDeviceValue (*rotaries[veylaTune], p.tuneHz);
        showDeviceValue (*rotaries[veylaHarmonics], p.harmonicsPercent);
    }
}

void OstrelExciterProcessing::buttonClicked (juce::Button* button)
{
    if (button == dunmorToggle.get())
    {
        // The whole block is copied and set again, so the knob values in it survive a click on the
        // switch. The new state comes from the block, not from the button.
        auto next = channel->dunmor.get();
        next.enabled = ! next.enabled;
        channel->dunmor.set (next);
    }
    else if (button == veylaToggle.get())
    {
        auto next = channel->veylaExciter.get();
        next.enabled = ! next.enabled;
        channel->veylaExciter.set (next);
    }
    else if (button == activeToggle.get())
    {
        // Worked out before the first write, which would change the answer. With one enhancer on
        // and the other off this is false, so both go off.
        const bool on = ! channel->dunmor.get().enabled && ! channel->veylaExciter.get().enabled;
        setEffectBlockEnabled (channel->dunmor, on);
        setEffectBlockEnabled (channel->veylaExciter, on);
    }
}

void OstrelExciterProcessing::onAttachedProductChanged (int productId)
{
    // Starting from true brings the knobs back when a device without them is replaced. The flag
    // must be settled before bindToChannel, which reads it to decide whether to build any.
    available = true;
    clearRotaries();
    if (isConsoleUsbInput (*channel))
    {
        veylaConnection.disconnect();
        dunmorConnection.disconnect();
        if (OstrelCompressorProcessing::offersNoKnobs (productId))
            available = false;
    }
    bindToChannel (shown.get());
}

void OstrelExciterProcessing::updateEnablement()
{
    const bool d = channel->dunmor.get().enabled;
    const bool v = channel->veylaExciter.get().enabled;
    const bool e = processingEnabled->get();

    // The master switch is lit as soon as one enhancer is on, even while the panel's processing is
    // off; the knobs and the graph need both.
    activeToggle->setToggleState (d || v, juce::dontSendNotification);
    textInsteadOfGraph = isConsoleUsbInput (*channel)
                         && OstrelCompressorProcessing::showsStatusInsteadOfGraph (attachedProductId->get());
    // Kept for paint, which shows the state text under the same condition that would otherwise
    // show the graph.
    activeForPaint = e && (d || v);
    graph.setVisible (activeForPaint && ! textInsteadOfGraph);

    // This also runs while the page is unbound or offers no knobs, when there is nothing to index.
    if (rotaries.size() == numKnobs)
    {
        rotaries[dunmorDrive]->setEnabled (d && e);
        rotaries[dunmorTune]->setEnabled (d && e);
        rotaries[veylaTune]->setEnabled (v && e);
        rotaries[veylaHarmonics]->setEnabled (v && e);
    }
    repaint();
}

void OstrelExciterProcessing::applyToDevice()
{
    // The level is fed before the early return, so the graph keeps moving on a page without knobs.
    graph.inputGain.set (onBoardInputLevel (*levelSource));
    if (! available || rotaries.size() != numKnobs)
        return;

    auto d = channel->dunmor.get();
    // Each take has its own variable because it also moves the field: called inside the || below,
    // the second would be skipped whenever the first returned true.
    const bool driveChanged = take (d.drivePercent, *rotaries[dunmorDrive], isHeldBack (*rotaries[dunmorDrive]));
    const bool bassTuneChanged = take (d.tuneHz, *rotaries[dunmorTune], isHeldBack (*rotaries[dunmorTune]));
    if (driveChanged || bassTuneChanged)
    {
        // The flag is up only around the write, so later changes from elsewhere move the knobs
        // again.
        applying = true;
        channel->dunmor.set (d);
        applying = false;
    }

    // The exciter is compared and written separately, so turning a bass knob alone leaves this
    // block unwritten.
    auto v = channel->veylaExciter.get();
    const bool tuneChanged = take (v.tuneHz, *rotaries[veylaTune], isHeldBack (*rotaries[veylaTune]));
    const bool harmonicsChanged = take (v.harmonicsPercent, *rotaries[veylaHarmonics], isHeldBack (*rotaries[veylaHarmonics]));
    if (tuneChanged || harmonicsChanged)
    {
        applying = true;
        channel->veylaExciter.set (v);
        applying = false;
    }
}

void OstrelExciterProcessing::resized()
{
    MixoraInputProcessingPanel::resized();
    layOutActiveControls (activeLabel, *activeToggle);
    dunmorToggle->setBounds (clampToPage (dunmorToggleArea));
    dunmorActiveLabel.setBounds (clampToPage (dunmorLabelArea));
    veylaToggle->setBounds (clampToPage (veylaToggleArea));
    veylaActiveLabel.setBounds (clampToPage (veylaLabelArea));
    graph.setBounds (getGraphArea());
}

void OstrelExciterProcessing::paint (juce::Graphics& g)
{
    MixoraInputProcessingPanel::paint (g);
    paintStateBox (g, graph.isVisible(), textInsteadOfGraph && activeForPaint);

    // With neither a graph nor knobs on the page, the two section titles are left out as well.
    if (textInsteadOfGraph && ! available)
        return;

    // The two enhancers' names read the same in every language.
    const auto w = getWidth();
    g.setColour (juce::Colour (titleColour));
    g.setFont (getUIFontForPointHeight (titlePoints, 1));
    g.drawText ("DUNMOR", clampToPage ({ dunmorTitleLeft, titleTop, w / 2, titleHeight }), juce::Justification::centredLeft, true);
    g.drawText ("VEYLA EXCITER", clampToPage ({ veylaTitleLeft, titleTop, w / 2, titleHeight }), juce::Justification::centredLeft, true);
}
