#pragma once

#include <sync/ParameterProperty.h>

/** One console channel's whole processing chain, as stored on its "CHANNEL" node: seven groups,
    each an on/off flag and its parameters (stored 0..1). A fresh node receives every default. Plain
    data; the channel tree bridge builds one per console channel and bridges its members. Message
    thread, like the properties it holds.

    Each group lists its members once, in `visit`, which calls f (member of a, same member of b) in
    declaration order; copying and inspection go through it. */
struct ChannelCompressorProperties
{
    ChannelCompressorProperties (SyncTree* tree, int channel);

    SyncProperty<bool> on;
    DeckSyncEffects::GainProperty threshold;
    DeckSyncEffects::RatioProperty ratio;
    DeckSyncEffects::AttackProperty attack;
    DeckSyncEffects::ReleaseProperty release;
    DeckSyncEffects::GainProperty gain;

    template <typename G, typename H, typename F>
    static void visit (G& a, H& b, F&& f)
    {
        f (a.on, b.on); f (a.threshold, b.threshold); f (a.ratio, b.ratio);
        f (a.attack, b.attack); f (a.release, b.release); f (a.gain, b.gain);
    }
};

struct ChannelDeesserProperties
{
    ChannelDeesserProperties (SyncTree* tree, int channel);

    SyncProperty<bool> on;
    DeckSyncEffects::GainProperty threshold;
    DeckSyncEffects::RatioProperty ratio;
    DeckSyncEffects::AttackProperty attack;
    DeckSyncEffects::ReleaseProperty release;
    DeckSyncEffects::GainProperty gain;
    DeckSyncEffects::DeesserFrequencyProperty frequency;

    template <typename G, typename H, typename F>
    static void visit (G& a, H& b, F&& f)
    {
        f (a.on, b.on); f (a.threshold, b.threshold); f (a.ratio, b.ratio); f (a.attack, b.attack);
        f (a.release, b.release); f (a.gain, b.gain); f (a.frequency, b.frequency);
    }
};

struct ChannelNoiseGateProperties
{
    ChannelNoiseGateProperties (SyncTree* tree, int channel);

    SyncProperty<bool> on;
    DeckSyncEffects::GainProperty threshold;
    DeckSyncEffects::AttackProperty attack;
    DeckSyncEffects::ReleaseProperty hold;
    DeckSyncEffects::ReleaseProperty release;
    DeckSyncEffects::GateRangeProperty range;
    DeckSyncEffects::ParameterProperty<SyncProperty<float>> hysteresis;

    template <typename G, typename H, typename F>
    static void visit (G& a, H& b, F&& f)
    {
        f (a.on, b.on); f (a.threshold, b.threshold); f (a.attack, b.attack); f (a.hold, b.hold);
        f (a.release, b.release); f (a.range, b.range); f (a.hysteresis, b.hysteresis);
    }
};

struct ChannelHighPassProperties
{
    ChannelHighPassProperties (SyncTree* tree, int channel);

    SyncProperty<bool> on;
    SyncProperty<bool> lowerOn;
    SyncProperty<bool> higherOn;
    DeckSyncEffects::FrequencyProperty frequency;
    DeckSyncEffects::SlopeProperty slope;

    template <typename G, typename H, typename F>
    static void visit (G& a, H& b, F&& f)
    {
        f (a.on, b.on); f (a.lowerOn, b.lowerOn); f (a.higherOn, b.higherOn);
        f (a.frequency, b.frequency); f (a.slope, b.slope);
    }
};

struct ChannelEqProperties
{
    ChannelEqProperties (SyncTree* tree, int channel);

    SyncProperty<bool> on;
    SyncProperty<bool> lowOn;
    DeckSyncEffects::FrequencyProperty lowShelf;
    DeckSyncEffects::GainProperty lowGain;
    DeckSyncEffects::ParameterProperty<SyncProperty<float>> lowQ;
    SyncProperty<bool> midOn;
    DeckSyncEffects::FrequencyProperty midBell;
    DeckSyncEffects::GainProperty midGain;
    DeckSyncEffects::ParameterProperty<SyncProperty<float>> midQ;
    SyncProperty<bool> highOn;
    DeckSyncEffects::FrequencyProperty highBell;
    DeckSyncEffects::GainProperty highGain;
    DeckSyncEffects::ParameterProperty<SyncProperty<float>> highQ;

    template <typename G, typename H, typename F>
    static void visit (G& a, H& b, F&& f)
    {
        f (a.on, b.on);
        f (a.lowOn, b.lowOn); f (a.lowShelf, b.lowShelf); f (a.lowGain, b.lowGain); f (a.lowQ, b.lowQ);
        f (a.midOn, b.midOn); f (a.midBell, b.midBell); f (a.midGain, b.midGain); f (a.midQ, b.midQ);
        f (a.highOn, b.highOn); f (a.highBell, b.highBell); f (a.highGain, b.highGain); f (a.highQ, b.highQ);
    }
};

struct ChannelExciterProperties
{
    ChannelExciterProperties (SyncTree* tree, int channel);

    SyncProperty<bool> on;
    DeckSyncEffects::FrequencyProperty veylaTune;
    DeckSyncEffects::ParameterProperty<SyncProperty<float>> veylaMix;
    DeckSyncEffects::ParameterProperty<SyncProperty<float>> dunmorDrive;
    DeckSyncEffects::FrequencyProperty dunmorTune;

    template <typename G, typename H, typename F>
    static void visit (G& a, H& b, F&& f)
    {
        f (a.on, b.on); f (a.veylaTune, b.veylaTune); f (a.veylaMix, b.veylaMix);
        f (a.dunmorDrive, b.dunmorDrive); f (a.dunmorTune, b.dunmorTune);
    }
};

struct ChannelPanProperties
{
    ChannelPanProperties (SyncTree* tree, int channel);

    SyncProperty<bool> on;
    DeckSyncEffects::PanProperty pan;
    DeckSyncEffects::PanProperty left;
    DeckSyncEffects::PanProperty right;

    template <typename G, typename H, typename F>
    static void visit (G& a, H& b, F&& f)
    {
        f (a.on, b.on); f (a.pan, b.pan); f (a.left, b.left); f (a.right, b.right);
    }
};

class ChannelEffectChain
{
public:
    /** The board configuration this program is built for; the gate starts on for every
        configuration but 2. */
    static constexpr int boardConfiguration = 3;

    /** Binds every member to the channel-th "CHANNEL" node of tree. */
    ChannelEffectChain (SyncTree* tree, int channel);

    /** Copies the other chain's stored values (0..1 and flags, never through the curves) into this
        one with deferred writes, every member, compressor first. Self-assignment writes each value
        back unchanged. */
    ChannelEffectChain& operator= (const ChannelEffectChain& other);

    ChannelEffectChain (const ChannelEffectChain&) = delete;

    /** Calls f (member of a, same member of b) for all 47 members in declaration order. */
    template <typename C, typename D, typename F>
    static void visit (C& a, D& b, F&& f)
    {
        ChannelCompressorProperties::visit (a.compressor, b.compressor, f);
        ChannelDeesserProperties::visit (a.deesser, b.deesser, f);
        ChannelNoiseGateProperties::visit (a.noiseGate, b.noiseGate, f);
        ChannelHighPassProperties::visit (a.highPass, b.highPass, f);
        ChannelEqProperties::visit (a.eq, b.eq, f);
        ChannelExciterProperties::visit (a.exciter, b.exciter, f);
        ChannelPanProperties::visit (a.pan, b.pan, f);
    }

    ChannelCompressorProperties compressor;
    ChannelDeesserProperties deesser;
    ChannelNoiseGateProperties noiseGate;
    ChannelHighPassProperties highPass;
    ChannelEqProperties eq;
    ChannelExciterProperties exciter;
    ChannelPanProperties pan;
};
