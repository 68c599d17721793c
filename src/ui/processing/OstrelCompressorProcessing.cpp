/*
 * Keeps a compressor page in step with a device block that carries two parameter sets, picked by
 * its generation. Changes of the block arrive in onCompressorParamsChanged, which updates the
 * switch, graph and knobs; turned knobs travel back through applyToDevice. Both directions rely on
 * knobGeneration, which records the generation the present knobs were built for, and on available,
 * which the attached product can turn off. A new product or a change of shown goes through
 * bindToChannel, which drops the old connection and knobs before making new ones.
 */
#include "OstrelCompressorProcessing.h"

#include "AttackRotary.h"
#include "ChannelProcessing.h"
#include "OnBoardProcessing.h"
#include "RatioRotary.h"

#include <session/ProcessingBlockSwitches.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int nextPage = 2;
constexpr int previousPage = 1;

enum class KnobLaw
{
    linear,
    ratio,
    time
};

/** One knob of one generation: its label key, law, range, unit and member of the block. */
struct KnobRow
{
    const char* label;
    KnobLaw law;
    float minimum, maximum;
    const char* unit;
    // The member pointer lets the same loops build, load and write back either set. Row k always
    // belongs to rotaries[k], so the row order is also the display order.
    float CompressorParams::*member;
};

using KnobTable = std::array<KnobRow, 5>;

const KnobTable firstGeneration { {
    { "THRESHOLD", KnobLaw::linear, -60.0f, 0.0f, "dB", &CompressorParams::v1ThresholdDb },
    { "RATIO", KnobLaw::ratio, 1.0f, 10.0f, ":1", &CompressorParams::v1Ratio },
    { "ATTACK", KnobLaw::time, 0.1f, 10.0f, "ms", &CompressorParams::v1AttackMs },
    { "RELEASE", KnobLaw::time, 0.05f, 2.0f, "s", &CompressorParams::v1ReleaseS },
    { "GAIN", KnobLaw::linear, 0.0f, 25.0f, "dB", &CompressorParams::v1GainDb },
} };

const KnobTable secondGeneration { {
    { "THRESHOLD", KnobLaw::linear, -60.0f, 0.0f, "dB", &CompressorParams::v2ThresholdDb },
    { "RATIO", KnobLaw::ratio, 1.5f, 4.5f, ":1", &CompressorParams::v2Ratio },
    { "ATTACK", KnobLaw::time, 0.1f, 10.0f, "ms", &CompressorParams::v2AttackMs },
    { "RELEASE", KnobLaw::time, 5.0f, 200.0f, "ms", &CompressorParams::v2ReleaseMs },
    { "GAIN", KnobLaw::linear, 0.0f, 9.0f, "dB", &CompressorParams::v2GainDb },
} };

/** The knobs of a generation; null for generation 0 (and any unknown one). */
const KnobTable* knobsFor (int generation) noexcept
{
    return generation == 1 ? &firstGeneration : generation == 2 ? &secondGeneration : nullptr;
}

/** The set in force: threshold, ratio and make-up gain for the graph. */
struct GraphSet
{
    float threshold, ratio, gain;
};

GraphSet graphSetOf (const CompressorParams& p, int generation) noexcept
{
    // Any generation but 1 reads the second set, so callers rule out unknown generations first.
    if (generation == 1)
        return { p.v1ThresholdDb, p.v1Ratio, p.v1GainDb };
    return { p.v2ThresholdDb, p.v2Ratio, p.v2GainDb };
}

// A value that is not finite leaves the graph at its last good one.
void setIfFinite (LocalProperty<float>& property, float v)
{
    if (std::isfinite (v))
        property.set (v);
}

constexpr std::initializer_list<int> statusProducts { 21, 26, 28, 42, 51, 53, 62, 70, 74, 84, 88, 97, 106, 112 };
constexpr std::initializer_list<int> knobLessProducts { 21, 26, 28, 53 };
constexpr std::initializer_list<int> graphFromSecondSet { 21, 26, 28 };

bool isOneOf (std::initializer_list<int> set, int value) noexcept
{
    return std::find (set.begin(), set.end(), value) != set.end();
}
} // namespace

OstrelCompressorProcessing::OstrelCompressorProcessing (LocalProperty<int>& pageIndex, LocalProperty<bool>& processing,
                                                        MixoraSession::AudioDeviceChannel& channelToShow,
                                                        const MeterLevels& levels, LocalProperty<int>& attached)
    : MixoraInputProcessingPanel (pageIndex, processing, juce::translate ("COMPRESSOR"), nextPage, previousPage, 0),
      channel (&channelToShow),
      levelSource (&levels),
      attachedProductId (&attached)
{
    addActiveControls (activeLabel, *activeToggle, *this);
    addChildComponent (graph);

    shown.changed.connect ([this] (bool s) { bindToChannel (s); });
    attachedProductConnection = attached.changed.connect ([this] (int id) { onAttachedProductChanged (id); });
    // Run once by hand, since the signal tells only of later changes; this settles available
    // before the page is first shown.
    onAttachedProductChanged (attached.get());
}

OstrelCompressorProcessing::~OstrelCompressorProcessing() = default;

bool OstrelCompressorProcessing::showsStatusInsteadOfGraph (int productId) noexcept
{
    return isOneOf (statusProducts, productId);
}

bool OstrelCompressorProcessing::offersNoKnobs (int productId) noexcept
{
    return isOneOf (knobLessProducts, productId);
}

void OstrelCompressorProcessing::bindToChannel (bool isShown)
{
    paramsConnection.disconnect();
    clearRotaries();
    // -1 marks that no knobs have been built.
    knobGeneration = -1;
    if (! isShown)
        return;

    if (available)
        buildKnobs (channel->compressor.get());

    // The knobs are new and have no bounds until the page is laid out again.
    resized();
    paramsConnection = channel->compressor.changed.connect ([this] (const CompressorParams& p) { onCompressorParamsChanged (p); });
    // The first load: it sets the switch, the graph's values and the enablement from the block as
    // it stands.
    onCompressorParamsChanged (channel->compressor.get());
}

void OstrelCompressorProcessing::buildKnobs (const CompressorParams& p)
{
    clearRotaries();
    // Recorded even when the generation has no table, so that such a block is not taken for a new
    // generation at every change.
    knobGeneration = p.generation;

    const auto* table = knobsFor (p.generation);
    if (table == nullptr)
        return;

    for (const auto& row : *table)
    {
        const auto label = juce::translate (row.label);
        const auto v = p.*(row.member);
        // A first-generation ratio of infinity starts the knob at 10 and NaN starts it at 1;
        // showDeviceValue below then holds the knob back.
        const auto start = onBoardKnobStart (v, row.minimum, row.maximum);
        ParameterRotary* knob = nullptr;
        switch (row.law)
        {
            case KnobLaw::linear: knob = &addRotary<ParameterRotary> (label, start, row.minimum, row.maximum, row.unit); break;
            case KnobLaw::ratio: knob = &addRotary<RatioRotary> (label, start, row.minimum, row.maximum, row.unit); break;
            case KnobLaw::time: knob = &addRotary<AttackRotary> (label, start, row.minimum, row.maximum, row.unit); break;
        }
        // A value the knob cannot show holds the knob back, so that no tick writes it over.
        showDeviceValue (*knob, v);
    }
}

void OstrelCompressorProcessing::onCompressorParamsChanged (const CompressorParams& p)
{
    activeToggle->setToggleState (p.enabled, juce::dontSendNotification);

    if (available)
    {
        // Knobs built for another generation would load this block's values with the wrong ranges
        // and write them into the wrong set: they are made again for the block first.
        const bool rebuilt = shown.get() && knobGeneration != p.generation;
        if (rebuilt)
        {
            buildKnobs (p);
            resized();
        }

        // This comes after any rebuild, because fresh knobs need their enabled state too.
        updateEnablement();

        const auto* table = knobsFor (p.generation);
        if (table == nullptr)
            return;

        const auto set = graphSetOf (p, p.generation);
        setIfFinite (graph.threshold, set.threshold);
        setIfFinite (graph.ratio, set.ratio);
        setIfFinite (graph.makeupGain, set.gain);

        // While applying is set, the change is the page's own write and the knobs already show it,
        // but the graph above still follows. Knobs just rebuilt were loaded by buildKnobs.
        if (! applying && ! rebuilt && rotaries.size() == table->size())
            for (std::size_t k = 0; k < table->size(); ++k)
                showDeviceValue (*rotaries[k], p.*((*table)[k].member));
        return;
    }

    updateEnablement();
    // Without knobs, the listed products still feed the graph's values from the second set.
    if (isConsoleUsbInputWith (*channel, attachedProductId->get(), graphFromSecondSet) && p.generation == 2)
    {
        const auto set = graphSetOf (p, 2);
        setIfFinite (graph.threshold, set.threshold);
        setIfFinite (graph.ratio, set.ratio);
        setIfFinite (graph.makeupGain, set.gain);
    }
}

void OstrelCompressorProcessing::onAttachedProductChanged (int productId)
{
    // Only a console's USB input can lose its knobs. There, product 53 clears available, while 42
    // keeps the knobs although its graph gives way to the status text.
    available = true;
    clearRotaries();
    knobGeneration = -1;
    if (isConsoleUsbInput (*channel))
    {
        paramsConnection.disconnect();
        if (offersNoKnobs (productId))
            available = false;
    }
    // Binds again for the new product when the page is shown; when hidden, it just leaves
    // everything dropped.
    bindToChannel (shown.get());
}

bool OstrelCompressorProcessing::isActive() const
{
    return channel->compressor.get().enabled && processingEnabled->get();
}

void OstrelCompressorProcessing::updateEnablement()
{
    const bool active = isActive();
    // Kept as a member because paint needs it to choose the state text.
    textInsteadOfGraph = isConsoleUsbInput (*channel) && showsStatusInsteadOfGraph (attachedProductId->get());
    graph.setVisible (active && ! textInsteadOfGraph);
    if (available)
        setKnobsEnabled (active);
    repaint();
}

void OstrelCompressorProcessing::buttonClicked (juce::Button* button)
{
    // Only the block's flag is flipped here; the switch itself follows in
    // onCompressorParamsChanged.
    if (button == activeToggle.get())
        setCompressorBlockEnabled (channel->compressor, ! channel->compressor.get().enabled);
}

void OstrelCompressorProcessing::applyToDevice()
{
    const auto block = channel->compressor.get();
    if (block.generation == 0)
        return;

    // The level is passed on before the knob checks, so the graph's input stays current on pages
    // without knobs.
    graph.level.set (onBoardInputLevel (*levelSource));

    if (! available || rotaries.empty())
        return;

    if (knobGeneration != block.generation)
    {
        // The generation changed without a signal reaching the page: the knobs are made anew from
        // the block, and this tick has nothing of the user's to write.
        buildKnobs (block);
        resized();
        updateEnablement();
        return;
    }

    const auto* table = knobsFor (block.generation);
    if (table == nullptr || rotaries.size() != table->size())
        return;

    // Changes are gathered in a copy, so several turned knobs reach the device in a single set.
    auto next = block;
    bool differs = false;
    for (std::size_t k = 0; k < table->size(); ++k)
    {
        const auto& knob = *rotaries[k];
        // A field holding NaN compares unequal to every knob value, so without this skip the next
        // tick would overwrite it.
        if (isHeldBack (knob))
            continue;
        auto& field = next.*((*table)[k].member);
        if (field != knob.value.get())
        {
            field = knob.value.get();
            differs = true;
        }
    }

    // An unchanged block is not set, which keeps idle ticks from sending anything.
    if (! differs)
        return;

    // The flag must surround the set, since the changed slot reads it to leave the knobs alone.
    applying = true;
    channel->compressor.set (next);
    applying = false;
}

void OstrelCompressorProcessing::resized()
{
    MixoraInputProcessingPanel::resized();
    layOutActiveControls (activeLabel, *activeToggle);
    graph.setBounds (getGraphArea());
}

void OstrelCompressorProcessing::paint (juce::Graphics& g)
{
    MixoraInputProcessingPanel::paint (g);
    // "ACTIVATED" is meant only for an active page whose product replaces the graph with text. An
    // active page with a visible graph passes false, but no text is drawn over the graph.
    paintStateBox (g, graph.isVisible(), textInsteadOfGraph && isActive());
}
