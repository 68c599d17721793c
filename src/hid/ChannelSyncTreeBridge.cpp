/*
 * Keeps one channel's application settings equal with that channel's part of the console tree
 * while enabled is true. Single values go through property bridges, most of them gathered in
 * groups by effect. Compressor, noise gate and the two exciter blocks are whole records, tied to
 * console parameters field by field through tables. For these, a console change enters through
 * propertyChanged and updates the record, and an application change runs the record's slot, which
 * writes the fields that differ; that comparison ends the loop between the two directions.
 * onEnabledChanged builds the links and tearDown undoes them.
 */
#include "ChannelSyncTreeBridge.h"

#include <sync/Identifiers.h>

namespace
{
using FloatBridge = SyncTreePropertyBridge<float, float>;
using FlagBridge = SyncTreePropertyBridge<bool, bool>;
using ValueF = LocalProperty<float>;
using ValueB = LocalProperty<bool>;

/** A flag bridged as it is. */
std::unique_ptr<FlagBridge> same (ValueB& value, const SyncProperty<bool>& property)
{
    return std::make_unique<FlagBridge> (value, property);
}

/** A value the console stores as is (the pan's 0..1). */
std::unique_ptr<FloatBridge> same (ValueF& value, const SyncProperty<float>& property)
{
    return std::make_unique<FloatBridge> (value, property);
}

/** A value in units, stored 0..1 on the console through the parameter's curve. */
std::unique_ptr<FloatBridge> scaled (ValueF& value, const DeckSyncEffects::ParameterProperty<SyncProperty<float>>& parameter)
{
    // The curve is copied into both conversions, so they do not refer back to parameter. Without
    // them the bridge would pass units where the console stores 0..1.
    auto bridge = std::make_unique<FloatBridge> (value, parameter);
    const auto curve = parameter.getCurve();
    bridge->toSync = [curve] (float units) { return curve.normalise (units); };
    bridge->fromSync = [curve] (float stored) { return curve.scaledValue (stored); };
    return bridge;
}

/** Units differ when either is NaN. */
bool differ (float a, float b) noexcept { return ! (a == b); }

/** Writes a switch of the console only when it differs. */
void writeFlag (SyncProperty<bool>& property, bool value)
{
    // A change that came from the console passes here again through the record's slot; it finds
    // both sides equal and stops, so nothing echoes.
    if (value != property.get())
        property.setAsync (value);
}

/** Writes a parameter of the console from a record's value, only when it differs from what the console
    shows. The record holds the console's units times factor (seconds for milliseconds, an attenuation
    for a range); the comparison is made in the record's units, the way the record was filled from the
    console, so that a value that came from the console is never written back a rounding away. */
void writeUnits (DeckSyncEffects::ParameterProperty<SyncProperty<float>>& parameter, float recordValue, float factor = 1.0f)
{
    // With factor 1000 a console value of 250 stands in the record as 0.25. The check compares
    // 0.25 with 250 / 1000 and writes nothing; a record value of 0.3 differs and goes out as
    // normalise (300). Checking 0.25 * 1000 against 250 instead could, for other values, miss
    // equality by a rounding.
    if (differ (recordValue, factor == 1.0f ? parameter.getScaledValue() : parameter.getScaledValue() / factor))
        parameter.setAsync (parameter.normalise (factor == 1.0f ? recordValue : recordValue * factor));
}

using ConsoleParameter = DeckSyncEffects::ParameterProperty<SyncProperty<float>>;

/** One value of a processing record and the console parameter it is kept equal with. The record
    holds the console's units divided by factor. */
template <typename Record, typename Group>
struct ConsoleField
{
    float Record::* member;
    // A function and not a member pointer, because the macro below pastes property behind
    // "group.", which also allows a nested path. A lambda without captures converts to it, so the
    // tables can be constexpr.
    ConsoleParameter& (*parameter) (Group&);
    // Divides on the way from the console and multiplies on the way to it, so it must not be zero.
    float factor;
};

// Ends in a comma so that a field list can invoke it repeatedly and so form the initialiser of a
// table.
#define MIXORA_CONSOLE_FIELD(Record, Group, member, property, factor) \
    ConsoleField<Record, Group> { &Record::member, [] (Group& group) -> ConsoleParameter& { return group.property; }, factor },
#define MIXORA_COMPRESSOR_FIELD(...) MIXORA_CONSOLE_FIELD (CompressorParams, ChannelCompressorProperties, __VA_ARGS__)
#define MIXORA_GATE_FIELD(...) MIXORA_CONSOLE_FIELD (NoiseGateParams, ChannelNoiseGateProperties, __VA_ARGS__)
#define MIXORA_VEYLA_FIELD(...) MIXORA_CONSOLE_FIELD (VeylaExciterParams, ChannelExciterProperties, __VA_ARGS__)
#define MIXORA_DUNMOR_FIELD(...) MIXORA_CONSOLE_FIELD (DunmorParams, ChannelExciterProperties, __VA_ARGS__)

// Reading, writing, listening and taking over console changes all walk these tables. A field added
// to one of the lists is therefore covered in all four, and a field missing from its list is
// covered in none.
constexpr ConsoleField<CompressorParams, ChannelCompressorProperties> compressorFields[] {
    MIXORA_COMPRESSOR_SECOND_SET_FIELDS (MIXORA_COMPRESSOR_FIELD)
};
constexpr ConsoleField<NoiseGateParams, ChannelNoiseGateProperties> noiseGateFields[] {
    MIXORA_NOISE_GATE_FIELDS (MIXORA_GATE_FIELD)
};
constexpr ConsoleField<VeylaExciterParams, ChannelExciterProperties> veylaFields[] {
    MIXORA_VEYLA_EXCITER_CONSOLE_FIELDS (MIXORA_VEYLA_FIELD)
};
constexpr ConsoleField<DunmorParams, ChannelExciterProperties> dunmorFields[] {
    MIXORA_DUNMOR_CONSOLE_FIELDS (MIXORA_DUNMOR_FIELD)
};

#undef MIXORA_DUNMOR_FIELD
#undef MIXORA_VEYLA_FIELD
#undef MIXORA_GATE_FIELD
#undef MIXORA_COMPRESSOR_FIELD
#undef MIXORA_CONSOLE_FIELD

/** The record's value of a field as the console shows it. */
template <typename Record, typename Group>
float fromConsole (const ConsoleField<Record, Group>& field, Group& group)
{
    return field.parameter (group).getScaledValue() / field.factor;
}

/** Fills the fields of record from the console. */
template <typename Record, typename Group, std::size_t N>
void readFields (Record& record, const ConsoleField<Record, Group> (&fields)[N], Group& group)
{
    // Touches just the fields in the table; enabled and the rest of the record are up to the
    // caller.
    for (const auto& field : fields)
        record.*field.member = fromConsole (field, group);
}

/** Writes each field of record that differs to the console. */
template <typename Record, typename Group, std::size_t N>
void writeFields (const Record& record, const ConsoleField<Record, Group> (&fields)[N], Group& group)
{
    for (const auto& field : fields)
        writeUnits (field.parameter (group), record.*field.member, field.factor);
}

/** Adds or removes listener on every parameter of fields. */
template <typename Record, typename Group, std::size_t N>
void listenToFields (const ConsoleField<Record, Group> (&fields)[N], Group& group,
                     SyncPropertyBase<float>::Listener* listener, bool add)
{
    for (const auto& field : fields)
    {
        auto& parameter = field.parameter (group);
        if (add)
            parameter.addListener (listener);
        else
            parameter.removeListener (listener);
    }
}

/** Stores a changed copy of an observable record, compared by the record's own inequality. */
template <typename Record, typename Change>
void updateRecord (LocalProperty<Record>& observable, Change&& change)
{
    // Works on a copy and stores it once: observers get the whole record with the change in it,
    // and a change that leaves the record equal is not reported.
    Record copy = observable.get();
    change (copy);
    observable.set (copy);
}
/** When changed is one of fields' parameters, stores the console's value into that field of the
    observable record; false when it is none of them. */
template <typename Record, typename Group, std::size_t N>
bool takeFromConsole (const SyncPropertyBase<float>& changed, const ConsoleField<Record, Group> (&fields)[N],
                      Group& group, LocalProperty<Record>& observable)
{
    for (const auto& field : fields)
    {
        // Matched by address, not by value: the accessor returns the parameter inside group
        // itself, the same object the listener was added to.
        if (&changed == &field.parameter (group))
        {
            updateRecord (observable, [&] (Record& r) { r.*field.member = fromConsole (field, group); });
            return true;
        }
    }
    return false;
}
} // namespace

// Exchanges nothing yet; that waits for enabled to change. The tree and the channel are kept as
// plain pointers, so both have to outlive the bridge.
ChannelSyncTreeBridge::ChannelSyncTreeBridge (SyncTree* consoleTree, ConsoleChannelSettings& channelToBridge, int index)
    : tree (consoleTree), channel (&channelToBridge), channelIndex (index), effects (consoleTree, index)
{
    enabled.changed.connect (&ChannelSyncTreeBridge::onEnabledChanged, this);
    // Stays connected for the bridge's whole life, also while it is disabled; the slot then finds
    // null groups and pulls nothing.
    advancedProcessingConnection = channel->enhancers.advancedProcessing.changed.connect (
        &ChannelSyncTreeBridge::onAdvancedProcessingChanged, this);
}

ChannelSyncTreeBridge::~ChannelSyncTreeBridge()
{
    // If the bridge was on, this runs onEnabledChanged and with it tearDown. The direct call below
    // covers a bridge that was already off; otherwise it finds the pointers null and the slots
    // disconnected.
    enabled.set (false);
    advancedProcessingConnection.disconnect();
    tearDown();
}

// May run when nothing was built, as at the first change of enabled. It cuts the links only: the
// channel's settings keep the values they have.
void ChannelSyncTreeBridge::tearDown()
{
    depthBridge.reset();
    sparkleBridge.reset();
    punchBridge.reset();
    highPassBridges.reset();
    eqBridges.reset();
    deesserBridges.reset();
    panBridges.reset();
    advancedBridge.reset();
    bypassBridge.reset();

    compressorConnection.disconnect();
    noiseGateConnection.disconnect();
    veylaConnection.disconnect();
    dunmorConnection.disconnect();

    SyncPropertyBase<bool>::Listener* flags = this;
    SyncPropertyBase<float>::Listener* floats = this;

    for (auto* p : { &effects.compressor.on, &effects.noiseGate.on, &effects.exciter.on })
        p->removeListener (flags);

    listenToFields (compressorFields, effects.compressor, floats, false);
    listenToFields (noiseGateFields, effects.noiseGate, floats, false);
    listenToFields (veylaFields, effects.exciter, floats, false);
    listenToFields (dunmorFields, effects.exciter, floats, false);
}

void ChannelSyncTreeBridge::onEnabledChanged (bool on)
{
    // Comes first, because the listeners have to leave effects before the assignment below
    // replaces its contents. It also sets the groups to null, which the advanced processing slot
    // relies on further down.
    tearDown();

    {
        // The chain is made afresh on each change of enabled, so what is built below uses
        // properties created at this point and not those of an earlier run.
        const ChannelEffectChain fresh (tree, channelIndex);
        effects = fresh;
    }

    if (! on)
        return;

    auto& enhancers = channel->enhancers;

    const auto uchar = [this] (LocalProperty<unsigned char>& level, const juce::Identifier& id)
    {
        auto bridge = makeChannelUcharBridge (level, tree, channelIndex, IDs::CHANNEL, id);
        // The application counts to 100 where the console counts to 1: 45 goes out as 0.45, and
        // 0.45 is multiplied by 100 again before it becomes an unsigned char.
        bridge->toSync = [] (unsigned char value) { return (float) value / 100.0f; };
        bridge->fromSync = [] (float value) { return BridgeConversion<unsigned char, float>::fromSync (value * 100.0f); };
        // Takes the console's value by hand, and only now, because it has to pass through the
        // conversions just set.
        bridge->propertyChanged (bridge->getProperty().get());
        return bridge;
    };

    depthBridge = uchar (enhancers.depth, IDs::channelDepth);
    sparkleBridge = uchar (enhancers.sparkle, IDs::channelSparkle);
    punchBridge = uchar (enhancers.punch, IDs::channelPunch);

    advancedBridge = makeChannelBoolBridge (enhancers.advancedProcessing, tree, channelIndex, IDs::CHANNEL,
                                            IDs::channelAdvancedProcessing);
    // This may change advancedProcessing and so call onAdvancedProcessingChanged. The groups are
    // still null from tearDown, so that slot has nothing to pull; they are built and pulled
    // further down.
    advancedBridge->propertyChanged (advancedBridge->getProperty().get());

    bypassBridge = makeChannelBoolBridge (enhancers.bypassProcessing, tree, channelIndex, IDs::CHANNEL,
                                          IDs::channelBypassProcessing);
    bypassBridge->propertyChanged (bypassBridge->getProperty().get());

    highPassBridges = makeHighPassGroup();
    pullAll (highPassBridges.get());
    eqBridges = makeEqGroup();
    pullAll (eqBridges.get());
    deesserBridges = makeDeesserGroup();
    pullAll (deesserBridges.get());
    panBridges = makePanGroup();
    pullAll (panBridges.get());

    // Each record is set before its slot is connected, so the console's values are not written back.
    auto& processing = channel->processing;

    processing.compressor.set (compressorFromConsole());
    compressorConnection = processing.compressor.changed.connect (&ChannelSyncTreeBridge::onCompressorParamsChanged, this);
    addProcessingListeners (true, false, false);

    processing.noiseGate.set (noiseGateFromConsole());
    noiseGateConnection = processing.noiseGate.changed.connect (&ChannelSyncTreeBridge::onNoiseGateParamsChanged, this);
    addProcessingListeners (false, true, false);

    // Both exciter records are filled before either slot is connected. They read the same console
    // switch, so they start with equal enabled.
    processing.veylaExciter.set (veylaFromConsole());
    processing.dunmor.set (dunmorFromConsole());
    veylaConnection = processing.veylaExciter.changed.connect (&ChannelSyncTreeBridge::onVeylaExciterParamsChanged, this);
    dunmorConnection = processing.dunmor.changed.connect (&ChannelSyncTreeBridge::onDunmorParamsChanged, this);
    addProcessingListeners (false, false, true);
}

// Each argument picks one block, so a block starts listening right after its own record is filled.
// tearDown makes no such choice and removes the listeners of all three.
void ChannelSyncTreeBridge::addProcessingListeners (bool compressor, bool gate, bool exciter)
{
    SyncPropertyBase<bool>::Listener* flags = this;
    SyncPropertyBase<float>::Listener* floats = this;

    if (compressor)
    {
        effects.compressor.on.addListener (flags);
        listenToFields (compressorFields, effects.compressor, floats, true);
    }

    if (gate)
    {
        effects.noiseGate.on.addListener (flags);
        listenToFields (noiseGateFields, effects.noiseGate, floats, true);
    }

    if (exciter)
    {
        effects.exciter.on.addListener (flags);
        listenToFields (veylaFields, effects.exciter, floats, true);
        listenToFields (dunmorFields, effects.exciter, floats, true);
    }
}

void ChannelSyncTreeBridge::pullAll (BridgeGroup* group)
{
    // A group is null while the bridge is off and until onEnabledChanged has built it.
    if (group != nullptr)
        for (auto& member : *group)
            member->pull();
}

// Pulls the four groups again whichever way the switch went. The compressor, gate and exciter
// records are not read again here.
void ChannelSyncTreeBridge::onAdvancedProcessingChanged (bool)
{
    pullAll (highPassBridges.get());
    pullAll (deesserBridges.get());
    pullAll (eqBridges.get());
    pullAll (panBridges.get());
}

//==============================================================================
std::unique_ptr<ChannelSyncTreeBridge::BridgeGroup> ChannelSyncTreeBridge::makeHighPassGroup()
{
    auto group = std::make_unique<BridgeGroup>();
    // Here and in the groups below, a is the application's side and c the console's. Switches pass
    // unchanged, while values in units go through their parameter's curve.
    auto& a = channel->highPass;
    auto& c = effects.highPass;
    add (*group, same (a.on, c.on));
    add (*group, scaled (a.frequency, c.frequency));
    add (*group, scaled (a.slope, c.slope));
    add (*group, same (a.lowerOn, c.lowerOn));
    add (*group, same (a.higherOn, c.higherOn));
    return group;
}

std::unique_ptr<ChannelSyncTreeBridge::BridgeGroup> ChannelSyncTreeBridge::makeEqGroup()
{
    auto group = std::make_unique<BridgeGroup>();
    auto& a = channel->eq;
    auto& c = effects.eq;
    add (*group, same (a.on, c.on));
    add (*group, same (a.lowOn, c.lowOn));
    // The console names a band's frequency after its filter: lowShelf, midBell and highBell are
    // the partners of the three frequencies.
    add (*group, scaled (a.lowFrequency, c.lowShelf));
    add (*group, scaled (a.lowQ, c.lowQ));
    add (*group, scaled (a.lowGain, c.lowGain));
    add (*group, same (a.midOn, c.midOn));
    add (*group, scaled (a.midFrequency, c.midBell));
    add (*group, scaled (a.midQ, c.midQ));
    add (*group, scaled (a.midGain, c.midGain));
    add (*group, same (a.highOn, c.highOn));
    add (*group, scaled (a.highFrequency, c.highBell));
    add (*group, scaled (a.highQ, c.highQ));
    add (*group, scaled (a.highGain, c.highGain));
    return group;
}

std::unique_ptr<ChannelSyncTreeBridge::BridgeGroup> ChannelSyncTreeBridge::makeDeesserGroup()
{
    auto group = std::make_unique<BridgeGroup>();
    auto& a = channel->deesser;
    auto& c = effects.deesser;
    add (*group, same (a.on, c.on));
    add (*group, scaled (a.threshold, c.threshold));
    add (*group, scaled (a.ratio, c.ratio));
    add (*group, scaled (a.attack, c.attack));
    add (*group, scaled (a.release, c.release));
    add (*group, scaled (a.gain, c.gain));
    add (*group, scaled (a.frequency, c.frequency));
    return group;
}

std::unique_ptr<ChannelSyncTreeBridge::BridgeGroup> ChannelSyncTreeBridge::makePanGroup()
{
    auto group = std::make_unique<BridgeGroup>();
    auto& a = channel->pan;
    auto& c = effects.pan;
    add (*group, same (a.on, c.on));
    // The pan uses same and not scaled, so no curve is applied: 0.5 on one side is 0.5 on the
    // other.
    add (*group, same (a.pan, c.pan));
    add (*group, same (a.left, c.left));
    add (*group, same (a.right, c.right));
    return group;
}

//==============================================================================
CompressorParams ChannelSyncTreeBridge::compressorFromConsole()
{
    // Starts from a default record, so whatever neither the table nor the lines below set has its
    // default, not what the channel's record held before.
    CompressorParams params;
    // Matches compressorFields, which is built from the second set of fields.
    params.generation = 2;
    readFields (params, compressorFields, effects.compressor);
    params.enabled = effects.compressor.on.get();
    return params;
}

NoiseGateParams ChannelSyncTreeBridge::noiseGateFromConsole()
{
    NoiseGateParams params;
    params.enabled = effects.noiseGate.on.get();
    readFields (params, noiseGateFields, effects.noiseGate);
    return params;
}

VeylaExciterParams ChannelSyncTreeBridge::veylaFromConsole()
{
    VeylaExciterParams params;
    params.enabled = effects.exciter.on.get();
    readFields (params, veylaFields, effects.exciter);
    return params;
}

DunmorParams ChannelSyncTreeBridge::dunmorFromConsole()
{
    DunmorParams params;
    params.enabled = effects.exciter.on.get();
    readFields (params, dunmorFields, effects.exciter);
    return params;
}

//==============================================================================
void ChannelSyncTreeBridge::onCompressorParamsChanged (CompressorParams v)
{
    // the second-generation set is the console's, whatever set is in force
    writeFlag (effects.compressor.on, v.enabled);
    writeFields (v, compressorFields, effects.compressor);
}

void ChannelSyncTreeBridge::onNoiseGateParamsChanged (NoiseGateParams v)
{
    writeFlag (effects.noiseGate.on, v.enabled);
    writeFields (v, noiseGateFields, effects.noiseGate);
}

void ChannelSyncTreeBridge::onVeylaExciterParamsChanged (VeylaExciterParams v)
{
    // Writes the switch that both exciter records share. Turning this record on while the switch
    // is off sends true; once the switch reports its change, propertyChanged turns the other
    // record on as well, and that record's slot finds the switch already equal.
    writeFlag (effects.exciter.on, v.enabled);
    writeFields (v, veylaFields, effects.exciter);
}

void ChannelSyncTreeBridge::onDunmorParamsChanged (DunmorParams v)
{
    writeFlag (effects.exciter.on, v.enabled);
    writeFields (v, dunmorFields, effects.exciter);
}

void ChannelSyncTreeBridge::propertyChanged (SyncPropertyBase<float>& p)
{
    auto& processing = channel->processing;

    // The chain stops at the first table that holds p, and its final result is not needed. A
    // parameter listed in two tables would reach the first record only.
    takeFromConsole (p, compressorFields, effects.compressor, processing.compressor)
        || takeFromConsole (p, noiseGateFields, effects.noiseGate, processing.noiseGate)
        || takeFromConsole (p, veylaFields, effects.exciter, processing.veylaExciter)
        || takeFromConsole (p, dunmorFields, effects.exciter, processing.dunmor);
}

void ChannelSyncTreeBridge::propertyChanged (SyncPropertyBase<bool>& p)
{
    auto& processing = channel->processing;

    if (&p == &effects.compressor.on)
    {
        updateRecord (processing.compressor, [&] (auto& r) { r.enabled = p.get(); });
    }
    else if (&p == &effects.noiseGate.on)
    {
        updateRecord (processing.noiseGate, [&] (auto& r) { r.enabled = p.get(); });
    }
    else if (&p == &effects.exciter.on)
    {
        // the console's one switch serves both enhancer blocks
        updateRecord (processing.veylaExciter, [&] (auto& r) { r.enabled = p.get(); });
        // The slots that these two updates trigger compare enabled with the switch that has just
        // changed, find it equal and do not write it again.
        updateRecord (processing.dunmor, [&] (auto& r) { r.enabled = p.get(); });
    }
}
