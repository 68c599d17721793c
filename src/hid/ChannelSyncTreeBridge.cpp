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
    if (value != property.get())
        property.setAsync (value);
}

/** Writes a parameter of the console from a record's value, only when it differs from what the console
    shows. The record holds the console's units times factor (seconds for milliseconds, an attenuation
    for a range); the comparison is made in the record's units, the way the record was filled from the
    console, so that a value that came from the console is never written back a rounding away. */
void writeUnits (DeckSyncEffects::ParameterProperty<SyncProperty<float>>& parameter, float recordValue, float factor = 1.0f)
{
    if (differ (recordValue, factor == 1.0f ? parameter.getScaledValue() : parameter.getScaledValue() / factor))
        parameter.setAsync (parameter.normalise (factor == 1.0f ? recordValue : recordValue * factor));
}

/** Stores a changed copy of an observable record, compared by the record's own inequality. */
template <typename Record, typename Change>
void updateRecord (LocalProperty<Record>& observable, Change&& change)
{
    Record copy = observable.get();
    change (copy);
    observable.set (copy);
}
} // namespace

ChannelSyncTreeBridge::ChannelSyncTreeBridge (SyncTree* consoleTree, ConsoleChannelSettings& channelToBridge, int index)
    : tree (consoleTree), channel (&channelToBridge), channelIndex (index), effects (consoleTree, index)
{
    enabled.changed.connect (&ChannelSyncTreeBridge::onEnabledChanged, this);
    advancedProcessingConnection = channel->enhancers.advancedProcessing.changed.connect (
        &ChannelSyncTreeBridge::onAdvancedProcessingChanged, this);
}

ChannelSyncTreeBridge::~ChannelSyncTreeBridge()
{
    enabled.set (false);
    advancedProcessingConnection.disconnect();
    tearDown();
}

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

    auto& c = effects.compressor;
    auto& g = effects.noiseGate;
    auto& x = effects.exciter;
    for (SyncPropertyBase<float>* p : std::initializer_list<SyncPropertyBase<float>*> {
             &c.threshold, &c.ratio, &c.attack, &c.release, &c.gain,
             &g.threshold, &g.attack, &g.hold, &g.release, &g.range, &g.hysteresis,
             &x.veylaMix, &x.veylaTune, &x.dunmorDrive, &x.dunmorTune })
        p->removeListener (floats);
}

void ChannelSyncTreeBridge::onEnabledChanged (bool on)
{
    tearDown();

    {
        const ChannelEffectChain fresh (tree, channelIndex);
        effects = fresh;
    }

    if (! on)
        return;

    auto& enhancers = channel->enhancers;

    const auto uchar = [this] (LocalProperty<unsigned char>& level, const juce::Identifier& id)
    {
        auto bridge = makeChannelUcharBridge (level, tree, channelIndex, IDs::CHANNEL, id);
        bridge->toSync = [] (unsigned char value) { return (float) value / 100.0f; };
        bridge->fromSync = [] (float value) { return BridgeConversion<unsigned char, float>::fromSync (value * 100.0f); };
        bridge->propertyChanged (bridge->getProperty().get());
        return bridge;
    };

    depthBridge = uchar (enhancers.depth, IDs::channelDepth);
    sparkleBridge = uchar (enhancers.sparkle, IDs::channelSparkle);
    punchBridge = uchar (enhancers.punch, IDs::channelPunch);

    advancedBridge = makeChannelBoolBridge (enhancers.advancedProcessing, tree, channelIndex, IDs::CHANNEL,
                                            IDs::channelAdvancedProcessing);
    advancedBridge->propertyChanged (advancedBridge->getProperty().get());

    bypassBridge = makeChannelBoolBridge (enhancers.bypassProcessing, tree, channelIndex, IDs::CHANNEL,
                                          IDs::channelBypassProcessing);
    bypassBridge->toSync = [] (bool processingOn) { return ! processingOn; };
    bypassBridge->fromSync = [] (bool bypassed) { return ! bypassed; };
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

    processing.veylaExciter.set (veylaFromConsole());
    processing.dunmor.set (dunmorFromConsole());
    veylaConnection = processing.veylaExciter.changed.connect (&ChannelSyncTreeBridge::onVeylaExciterParamsChanged, this);
    dunmorConnection = processing.dunmor.changed.connect (&ChannelSyncTreeBridge::onDunmorParamsChanged, this);
    addProcessingListeners (false, false, true);
}

void ChannelSyncTreeBridge::addProcessingListeners (bool compressor, bool gate, bool exciter)
{
    SyncPropertyBase<bool>::Listener* flags = this;
    SyncPropertyBase<float>::Listener* floats = this;
    auto& c = effects.compressor;
    auto& g = effects.noiseGate;
    auto& x = effects.exciter;

    if (compressor)
    {
        c.on.addListener (flags);
        for (SyncPropertyBase<float>* p : std::initializer_list<SyncPropertyBase<float>*> { &c.threshold, &c.ratio, &c.attack, &c.release, &c.gain })
            p->addListener (floats);
    }

    if (gate)
    {
        g.on.addListener (flags);
        for (SyncPropertyBase<float>* p : std::initializer_list<SyncPropertyBase<float>*> { &g.threshold, &g.attack, &g.hold, &g.release, &g.range, &g.hysteresis })
            p->addListener (floats);
    }

    if (exciter)
    {
        x.on.addListener (flags);
        for (SyncPropertyBase<float>* p : std::initializer_list<SyncPropertyBase<float>*> { &x.veylaMix, &x.veylaTune, &x.dunmorDrive, &x.dunmorTune })
            p->addListener (floats);
    }
}

void ChannelSyncTreeBridge::pullAll (BridgeGroup* group)
{
    if (group != nullptr)
        for (auto& member : *group)
            member->pull();
}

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
    add (*group, same (a.pan, c.pan));
    add (*group, same (a.left, c.left));
    add (*group, same (a.right, c.right));
    return group;
}

//==============================================================================
CompressorParams ChannelSyncTreeBridge::compressorFromConsole() const
{
    const auto& c = effects.compressor;
    CompressorParams params;
    params.generation = 2;
    params.v2ThresholdDb = c.threshold.getScaledValue();
    params.v2Ratio = c.ratio.getScaledValue();
    params.v2AttackMs = c.attack.getScaledValue();
    params.v2ReleaseMs = c.release.getScaledValue();
    params.v2GainDb = c.gain.getScaledValue();
    params.enabled = c.on.get();
    return params;
}

NoiseGateParams ChannelSyncTreeBridge::noiseGateFromConsole() const
{
    const auto& g = effects.noiseGate;
    NoiseGateParams params;
    params.enabled = g.on.get();
    params.thresholdDb = g.threshold.getScaledValue();
    params.attackMs = g.attack.getScaledValue();
    params.holdS = g.hold.getScaledValue() / 1000.0f;
    params.releaseS = g.release.getScaledValue() / 1000.0f;
    params.rangeDb = -g.range.getScaledValue();
    params.hysteresis = g.hysteresis.getScaledValue();
    return params;
}

VeylaExciterParams ChannelSyncTreeBridge::veylaFromConsole() const
{
    const auto& x = effects.exciter;
    VeylaExciterParams params;
    params.enabled = x.on.get();
    params.harmonicsPercent = x.veylaMix.getScaledValue();
    params.tuneHz = x.veylaTune.getScaledValue();
    return params;
}

DunmorParams ChannelSyncTreeBridge::dunmorFromConsole() const
{
    const auto& x = effects.exciter;
    DunmorParams params;
    params.enabled = x.on.get();
    params.drivePercent = x.dunmorDrive.getScaledValue();
    params.tuneHz = x.dunmorTune.getScaledValue();
    return params;
}

//==============================================================================
void ChannelSyncTreeBridge::onCompressorParamsChanged (CompressorParams v)
{
    // the second-generation set is the console's, whatever set is in force
    auto& c = effects.compressor;
    writeFlag (c.on, v.enabled);
    writeUnits (c.threshold, v.v2ThresholdDb);
    writeUnits (c.ratio, v.v2Ratio);
    writeUnits (c.attack, v.v2AttackMs);
    writeUnits (c.release, v.v2ReleaseMs);
    writeUnits (c.gain, v.v2GainDb);
}

void ChannelSyncTreeBridge::onNoiseGateParamsChanged (NoiseGateParams v)
{
    auto& g = effects.noiseGate;
    writeFlag (g.on, v.enabled);
    writeUnits (g.threshold, v.thresholdDb);
    writeUnits (g.attack, v.attackMs);
    writeUnits (g.hold, v.holdS, 1000.0f);
    writeUnits (g.release, v.releaseS, 1000.0f);
    writeUnits (g.range, v.rangeDb, -1.0f);
    writeUnits (g.hysteresis, v.hysteresis);
}

void ChannelSyncTreeBridge::onVeylaExciterParamsChanged (VeylaExciterParams v)
{
    auto& x = effects.exciter;
    writeFlag (x.on, v.enabled);
    writeUnits (x.veylaMix, v.harmonicsPercent);
    writeUnits (x.veylaTune, v.tuneHz);
}

void ChannelSyncTreeBridge::onDunmorParamsChanged (DunmorParams v)
{
    auto& x = effects.exciter;
    writeFlag (x.on, v.enabled);
    writeUnits (x.dunmorDrive, v.drivePercent);
    writeUnits (x.dunmorTune, v.tuneHz);
}

void ChannelSyncTreeBridge::propertyChanged (SyncPropertyBase<float>& p)
{
    auto& processing = channel->processing;
    auto& c = effects.compressor;
    auto& g = effects.noiseGate;
    auto& x = effects.exciter;

    const auto is = [&p] (const SyncPropertyBase<float>& candidate) { return &p == &candidate; };

    if (is (c.threshold)) updateRecord (processing.compressor, [&] (auto& r) { r.v2ThresholdDb = c.threshold.getScaledValue(); });
    else if (is (c.ratio)) updateRecord (processing.compressor, [&] (auto& r) { r.v2Ratio = c.ratio.getScaledValue(); });
    else if (is (c.attack)) updateRecord (processing.compressor, [&] (auto& r) { r.v2AttackMs = c.attack.getScaledValue(); });
    else if (is (c.release)) updateRecord (processing.compressor, [&] (auto& r) { r.v2ReleaseMs = c.release.getScaledValue(); });
    else if (is (c.gain)) updateRecord (processing.compressor, [&] (auto& r) { r.v2GainDb = c.gain.getScaledValue(); });
    else if (is (g.threshold)) updateRecord (processing.noiseGate, [&] (auto& r) { r.thresholdDb = g.threshold.getScaledValue(); });
    else if (is (g.attack)) updateRecord (processing.noiseGate, [&] (auto& r) { r.attackMs = g.attack.getScaledValue(); });
    else if (is (g.hold)) updateRecord (processing.noiseGate, [&] (auto& r) { r.holdS = g.hold.getScaledValue() / 1000.0f; });
    else if (is (g.release)) updateRecord (processing.noiseGate, [&] (auto& r) { r.releaseS = g.release.getScaledValue() / 1000.0f; });
    else if (is (g.range)) updateRecord (processing.noiseGate, [&] (auto& r) { r.rangeDb = -g.range.getScaledValue(); });
    else if (is (g.hysteresis)) updateRecord (processing.noiseGate, [&] (auto& r) { r.hysteresis = g.hysteresis.getScaledValue(); });
    else if (is (x.veylaMix)) updateRecord (processing.veylaExciter, [&] (auto& r) { r.harmonicsPercent = x.veylaMix.getScaledValue(); });
    else if (is (x.veylaTune)) updateRecord (processing.veylaExciter, [&] (auto& r) { r.tuneHz = x.veylaTune.getScaledValue(); });
    else if (is (x.dunmorDrive)) updateRecord (processing.dunmor, [&] (auto& r) { r.drivePercent = x.dunmorDrive.getScaledValue(); });
    else if (is (x.dunmorTune)) updateRecord (processing.dunmor, [&] (auto& r) { r.tuneHz = x.dunmorTune.getScaledValue(); });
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
        updateRecord (processing.dunmor, [&] (auto& r) { r.enabled = p.get(); });
    }
}
