/*
 * Reacts to changes in a channel's observable values and carries them to the mixer's strips, the
 * device records and the devices' own headphone monitoring. connectDeviceSlot hooks up one device
 * slot, with connectMixReactions for its sends, and the handlers lead to the apply and propagate
 * methods. One input number addresses both channel and strip: 0 to 6 are device slots, 7 upwards
 * virtual channels. Mute, solo and listen-mix state meet in refreshHeadphoneMix and
 * refreshMainMonitoring, which decide whether a device monitors its input directly. The flags
 * bulkUpdate, binding and applyingEntry hold back reactions while values are being loaded.
 */
#include "MixoraSession.h"
#include "MixoraSessionRules.h"

#include "MixoraSmartPads.h"
#include "SessionFile.h"

#include <devices/records/OstrelFxDefaults.h>
#include <devices/session/DeviceKinds.h>
#include <engine/InputChannelStrip.h>
#include <engine/SendEffects.h>
#include <sync/LevelScales.h>
#include <sync/PadPalette.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <set>

using namespace MixoraSessionRules;

// Wiring of a device slot's own values.

void MixoraSession::connectMixReactions (Channel& c, int input)
{
    for (int k = 0; k < numMixes; ++k)
    {
        auto& m = c.mixes[static_cast<size_t> (k)];
        // The handlers capture the input and mix numbers and look the channel up again when they
        // run. Mute and disabled share one handler that ignores the new value, because
        // applyMixMute reads both properties itself.
        connections.emplace_back (m.outputLevelDB.changed.connect ([this, input, k] (float v) { applyMixLevel (v, input, k); }));
        connections.emplace_back (m.mute.changed.connect ([this, input, k] (bool) { applyMixMute (input, k); }));
        connections.emplace_back (m.disabled.changed.connect ([this, input, k] (bool) { applyMixMute (input, k); }));
        connections.emplace_back (m.link.changed.connect ([this, input, k] (bool v) { applyMixLink (v, input, k); }));
    }
    // The stream send is hooked on before, not changed: propagateStreamLevel needs the old level,
    // still stored at that moment, to work out how far the fader travels.
    connections.emplace_back (c.mixes[0].outputLevelDB.before.connect ([this, input] (float v) { propagateStreamLevel (v, input); }));
    connections.emplace_back (c.mixes[0].mute.before.connect ([this, input] (bool v) { propagateStreamMute (v, input); }));
}

void MixoraSession::connectDeviceSlot (int s)
{
    auto& c = deviceChannels[static_cast<size_t> (s)];
    connections.emplace_back (c.uid.changed.connect ([this, s] (const ChannelUID& u) {
        if (! bulkUpdate)
            bindChannel (u, s);
    }));
    connections.emplace_back (c.inputLevelDB.changed.connect ([this, s] (float v) { applyInputLevel (v, s); }));
    connections.emplace_back (c.solo.changed.connect ([this, s] (bool v) { applySolo (v, s); }));
    connectMixReactions (c, s);
    connections.emplace_back (c.connected.changed.connect ([this, s] (bool v) { onConnectedChanged (v, s); }));
    // More than one channel bit means stereo: mask 3 has two bits and sets it, mask 4 has one and
    // clears it. The handler holds a reference to the channel, so the elements of deviceChannels
    // must stay in place while the connection lives.
    connections.emplace_back (c.nonTalmirChannelsMask.changed.connect ([&c] (std::uint32_t mask) { c.stereo.set (std::popcount (mask) > 1); }));
    connections.emplace_back (c.headphoneIndex.changed.connect ([this, s] (int) { onHeadphoneIndexChanged (s); }));
    // The devices that own their processing settings are asked for them again.
    connections.emplace_back (c.deviceLabelClicked.connect ([this, s] {
        const auto& ch = deviceChannels[static_cast<size_t> (s)];
        if (const auto p = ch.product.get(); p == 51 || p == 58 || p == 62)
            if (auto* record = findRecord (ch.uid.get()))
                record->ostrelFx.reset();
    }));

    // The channel's processing blocks go to the device's record, which the device object sends.
    auto copyBlock = [this, s] (auto member, const auto& value) {
        // The uid is read when a block changes, not when the handler is connected, so after a
        // rebind the values go to the slot's present device. The member pointer lets one lambda
        // serve every processing block; each connection keeps its own copy because this local ends
        // with the method.
        const auto u = deviceChannels[static_cast<size_t> (s)].uid.get();
        if (bulkUpdate || applyingEntry || isSoundPadPair (u) || ! (u.uid.kind == consoleKind || isUsbMicrophoneKind (u.uid.kind)))
            return;
        if (auto* record = getProcessingRecord (u))
            (record->*member).assign (value);
    };
    connections.emplace_back (c.compressor.changed.connect ([copyBlock] (const CompressorParams& v) { copyBlock (&OstrelFxSettings::compressor, v); }));
    connections.emplace_back (c.noiseGate.changed.connect ([copyBlock] (const NoiseGateParams& v) { copyBlock (&OstrelFxSettings::noiseGate, v); }));
    connections.emplace_back (c.veylaExciter.changed.connect ([copyBlock] (const VeylaExciterParams& v) { copyBlock (&OstrelFxSettings::veylaExciter, v); }));
    connections.emplace_back (c.dunmor.changed.connect ([copyBlock] (const DunmorParams& v) { copyBlock (&OstrelFxSettings::dunmor, v); }));

    // While an entry is applied the slot still names its previous source: nothing goes to a device
    // until the new uid is announced and bound.
    connections.emplace_back (c.pad.changed.connect ([this, s] (bool v) {
        if (binding || padGuard || applyingEntry)
            return;
        // A pad change that comes back while setDevicePad is still running finds padGuard raised
        // and is dropped, so the two cannot call each other in a loop.
        GuardScope guard (padGuard);
        setDevicePad (deviceChannels[static_cast<size_t> (s)].uid.get(), v);
    }));
    connections.emplace_back (c.hpf.changed.connect ([this, s] (HighPassFiltrable v) {
        if (! applyingEntry)
            setDeviceHighPass (v, s);
    }));
    connections.emplace_back (c.hfBoost.changed.connect ([this, s] (bool v) {
        if (! applyingEntry)
            setDeviceHfBoost (deviceChannels[static_cast<size_t> (s)].uid.get(), v);
    }));
    connections.emplace_back (c.gainAssist.changed.connect ([this, s] (WirelessDeviceTypes::GainAssistMode v) {
        if (! applyingEntry)
            setDeviceGainAssist (v, s);
    }));
    connections.emplace_back (c.noiseReduction.changed.connect ([this, s] (WirelessDeviceTypes::NoiseReductionMode v) {
        if (! applyingEntry)
            setDeviceNoiseReduction (v, s);
    }));
}

//==============================================================================
// Routing.

void MixoraSession::applyMixLevel (float levelDB, int input, int mix)
{
    // A level that is no number (a console can send one) is the lowest, never a NaN gain.
    const float x = std::isfinite (levelDB) ? juce::jlimit (-60.0f, 6.0f, levelDB) : -60.0f;
    // The strip gets a linear gain: -12 dB becomes about 0.25. The lowest level, -60 dB, is still
    // 0.001 and not silence; silence comes from the strip's mute.
    if (mixer != nullptr)
        if (auto* bus = mixer->getMix (static_cast<Mix> (mix)))
            if (auto* strip = bus->getStrip (static_cast<Input> (input)))
                strip->level.set (toGain (x));

    if (inRange (input, 0, 6) && isListenPath (input, mix))
        syncDeviceLevel (input, x, mix);
}

// Headphone index 0 has no fixed mix: it hears the stream mix while anything is soloed, otherwise
// the mix chosen in listenMix. Callers ask again each time, since either value can change.
int MixoraSession::listenMixForIndexZero() const
{
    return anySolo.get() ? toIndex (Mix::stream) : toIndex (listenMix.get());
}

bool MixoraSession::isListenPath (int slot, int mix) const
{
    if (! inRange (slot, 0, 6))
        return false;
    const auto& c = deviceChannels[static_cast<size_t> (slot)];
    const int h = c.headphoneIndex.get();
    if (! c.connected.get() || h == -1)
        return false;
    // Indexes above 0 are tied to the mix one higher: index 1 hears mix 2, index 2 hears mix 3.
    // refreshHeadphoneMix uses the same offset, and applyMixMute its inverse, so the three must
    // change together.
    return h == 0 ? mix == listenMixForIndexZero() : mix == h + 1;
}

// Writes a send's level to the device's headphone monitor as a percentage. Does nothing for kinds
// without driven headphones, when the visible channel for the slot's headphone index is empty, or
// when no monitor record is found.
void MixoraSession::syncDeviceLevel (int slot, float levelDB, int mix)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    const auto u = c.uid.get();
    if (! isHeadphoneKind (u.uid.kind) || isEmpty (getVisibleChannel (c.headphoneIndex.get()).uid.get()))
        return;

    auto* record = findRecord (u);
    auto* monitor = record != nullptr ? monitorRecord (*record, u) : nullptr;
    if (monitor == nullptr)
        return;

    const auto& m = c.mixes[static_cast<size_t> (mix)];
    const float top = deviceCeilingDB (u.uid.kind);
    // The range from -60 dB to the device's ceiling is spread over 0 to 100. With a ceiling of 6,
    // -12 dB gives 48 / 66, so 73 percent; with a ceiling of 0 it gives 48 / 60, so 80. A muted or
    // disabled send gives 0 whatever its level.
    const int percent = m.mute.get() || m.disabled.get()
                            ? 0
                            : juce::roundToInt ((juce::jlimit (-60.0f, top, levelDB) + 60.0f) / (top + 60.0f) * 100.0f);
    monitor->level.assign (static_cast<std::uint8_t> (percent));

    // The console also keeps a level per source, as a fraction: 73 percent is stored as 0.73. It
    // is written only while monitoring is on, because applyDeviceMonitor holds it at 0 while
    // monitoring is off.
    if (u.uid.kind == consoleKind && monitor->enabled.get())
        if (auto* source = consoleSource (*record, u))
            source->level.set (static_cast<float> (percent) / 100.0f);
}

void MixoraSession::applyMixMute (int input, int mix)
{
    auto& c = channelForInput (input);
    const auto& m = c.mixes[static_cast<size_t> (mix)];
    bool muted = m.mute.get() || m.disabled.get();
    if (inRange (input, 0, 6))
    {
        // A device slot that is disconnected or has an update waiting is muted in the strip as
        // well, without touching the user's own mute property.
        const auto& d = deviceChannels[static_cast<size_t> (input)];
        muted = muted || ! d.connected.get() || d.updateAvailable.get();
    }

    if (mixer != nullptr)
        if (auto* bus = mixer->getMix (static_cast<Mix> (mix)))
            if (auto* strip = bus->getStrip (static_cast<Input> (input)))
                strip->mute.set (muted);

    // One mix can serve two headphone indexes: if mix 2 is also the current listen mix, its mute
    // must refresh index 0 here and index 1 below.
    if (mix == listenMixForIndexZero())
        refreshHeadphoneMix (0);
    if (inRange (mix, 1, 4))
        refreshHeadphoneMix (mix - 1);

    if (inRange (input, 0, 6))
    {
        const auto u = deviceChannels[static_cast<size_t> (input)].uid.get();
        // The device's own switch follows the stream send's mute whichever mix triggered the call.
        // Disabled sends and the connection state do not move it.
        if (hasMuteSwitch (u.uid.kind))
            if (auto* record = findRecord (u))
                if (auto* sw = deviceMuteSwitch (*record, u.uid.kind))
                    sw->set (c.mixes[0].mute.get());
    }
}

// Linking copies the stream send's level and mute at once; later moves arrive through the
// propagate methods. The set calls fire the send's own handlers, which update the mixer.
void MixoraSession::applyMixLink (bool link, int input, int mix)
{
    if (bulkUpdate || binding)
        return;
    auto& c = channelForInput (input);
    auto& m = c.mixes[static_cast<size_t> (mix)];
    if (link)
    {
        m.outputLevelDB.set (c.mixes[0].outputLevelDB.get());
        m.mute.set (c.mixes[0].mute.get());
    }
    else
    {
        // Unlinking drops a mute taken over from the stream send, unless the send is disabled, in
        // which case it stays muted.
        m.mute.set (m.disabled.get());
    }
}

void MixoraSession::propagateStreamLevel (float newLevelDB, int input)
{
    if (bulkUpdate || binding || input == toIndex (Input::sounds))
        return;
    auto& c = channelForInput (input);
    // The distance is measured in fader position, not in dB, so linked sends travel as far as the
    // stream fader and keep their offset along the law. This is right only while the stored level
    // is still the old one.
    const float delta = faderLaw.map (newLevelDB) - faderLaw.map (c.mixes[0].outputLevelDB.get());
    for (size_t k = 1; k < numMixes; ++k)
    {
        auto& m = c.mixes[k];
        if (! m.link.get())
            continue;
        // Past either end of the fader law the inverse lookup answers its top, +12 dB: the travel is
        // kept on the law.
        const float position = juce::jlimit (-1.0f, 2.0f, faderLaw.map (m.outputLevelDB.get()) + delta);
        // With the limits above, a send at position 1.9 that is moved by 0.3 stops at 2.0 instead
        // of 2.2.
        m.outputLevelDB.set (interpolatePiecewiseLinear (faderLaw, position));
    }
}

// Linked sends take the new mute value itself, so one that differed before falls into line with
// the stream send. Unlike levels, mutes are passed on for the sounds input too.
void MixoraSession::propagateStreamMute (bool newMute, int input)
{
    if (bulkUpdate || binding)
        return;
    auto& c = channelForInput (input);
    for (size_t k = 1; k < numMixes; ++k)
        if (c.mixes[k].link.get())
            c.mixes[k].mute.set (newMute);
}

// Applies the input level in one place only: in the device or system input when that has a level
// control of its own, otherwise as gain in the mixer. Where the device or system control takes it,
// the mixer is set to a gain of 1, or the level would count twice.
void MixoraSession::applyInputLevel (float levelDB, int input)
{
    if (inRange (input, 7, 12))
    {
        if (! isEmpty (channelForInput (input).uid.get()) && mixer != nullptr)
            mixer->setInputLevel (static_cast<Input> (input), toGain (levelDB));
        return;
    }
    if (! inRange (input, 0, 6))
        return;

    auto& c = deviceChannels[static_cast<size_t> (input)];
    // A disconnected slot changes neither mixer nor device; its level stays in the property until
    // this method is called again.
    if (! c.connected.get())
        return;

    const auto u = c.uid.get();
    auto setMixerGain = [this, input] (float gain) {
        if (mixer != nullptr)
            mixer->setInputLevel (static_cast<Input> (input), gain);
    };

    if (isGeneric (u))
    {
        auto& sid = *systemInputs[static_cast<size_t> (input)];
        if (sid.hasVolumeControl.get())
        {
            setMixerGain (1.0f);
            sid.levelDb.set (levelDB);
        }
        else
        {
            setMixerGain (toGain (levelDB));
        }
        return;
    }

    auto* record = findRecord (u);
    if (u.uid.kind == consoleKind && (u.inputChannelBitmap == 1 || u.inputChannelBitmap == 2 || u.inputChannelBitmap == 4))
    {
        if (record != nullptr)
            if (auto* source = consoleSource (*record, u))
            {
                // Console masks 1, 2 and 4 take a gain in whole dB, cut towards zero: 35.8 becomes
                // 35. Only mask 1 has a microphone type to ask for; type 0 makes consoleGain pick
                // digitalGain for the others. The mixer's input level is not touched on this path.
                const int type = u.inputChannelBitmap == 1 ? source->microphoneType.get() : 0;
                consoleGain (*source, type).set (static_cast<int> (std::trunc (levelDB)));
            }
        return;
    }
    // Of the console's inputs, only the pairs with masks 24, 96 and 384 get past this point; they
    // are then handled like any other device.
    if (u.uid.kind == consoleKind && consoleGroup (u.inputChannelBitmap) < 0)
        return;

    if (record != nullptr && levelRecord (*record, u).available.get())
    {
        setMixerGain (1.0f);
        levelRecord (*record, u).level.set (levelDB);
    }
    else
    {
        setMixerGain (toGain (levelDB));
    }
}

void MixoraSession::applySolo (bool solo, int input)
{
    if (mixer == nullptr)
        return;
    GuardScope guard (soloGuard);
    // Solo is kept as the listen flag of the stream mix's strip, which is where
    // onStreamListenChanging looks when it works out anySolo.
    if (auto* strip = mixer->getStreamMix().getStrip (static_cast<Input> (input)))
        strip->listen.set (solo);
}

void MixoraSession::applyMixes (const Channel& c, int input)
{
    for (int k = 0; k < numMixes; ++k)
    {
        applyMixLevel (c.mixes[static_cast<size_t> (k)].outputLevelDB.get(), input, k);
        applyMixMute (input, k);
    }
}

void MixoraSession::applyVirtualChannel (int index)
{
    // Virtual channel 0 is input 7 and channel 5 is input 12, the range applyInputLevel accepts
    // for them.
    const int input = 7 + index;
    auto& c = virtualChannels[static_cast<size_t> (index)];
    applyMixes (c, input);
    applyInputLevel (c.inputLevelDB.get(), input);
    applySolo (c.solo.get(), input);
}

void MixoraSession::onStreamListenChanging (MixerChannelTypeMixora input, bool listen)
{
    bool any = listen;
    // The changing strip is passed over and its new value taken from listen, as the strip may
    // still hold the old one. A solo being switched off would otherwise count itself.
    if (mixer != nullptr)
        for (const auto& [type, strip] : mixer->getStreamMix().strips)
            if (type != input && strip != nullptr && strip->listen.get())
                any = true;
    // anySolo must be set before the refresh, because listenMixForIndexZero reads it to choose the
    // mix.
    anySolo.set (any);
    refreshMainMonitoring();
}

void MixoraSession::refreshHeadphoneMonitoring()
{
    // The set keeps each index once, so slots sharing an index cause a single refresh; -1 means
    // the slot has no headphone mix.
    std::set<int> indexes;
    for (const auto& c : deviceChannels)
        if (c.headphoneIndex.get() != -1)
            indexes.insert (c.headphoneIndex.get());
    for (int h : indexes)
        refreshHeadphoneMix (h);
}

// True when neither a voice effect nor a fade is running, a condition for direct monitoring of an
// unmuted input. A missing mixer, input or effects object counts as no voice effect, and a null
// fadeActive as no fade.
bool MixoraSession::isInputActive (int slot) const
{
    bool noVoiceEffect = true;
    if (mixer != nullptr)
    {
        const auto& inputs = mixer->getInputs();
        if (const auto it = inputs.find (static_cast<Input> (slot)); it != inputs.end() && it->second != nullptr && it->second->sendEffects != nullptr)
            noVoiceEffect = it->second->sendEffects->noVoiceEffect.get();
    }
    return noVoiceEffect && ! (fadeActive != nullptr && fadeActive->get());
}

void MixoraSession::setDirectMonitor (int slot, bool direct)
{
    if (mixer == nullptr)
        return;
    const auto& inputs = mixer->getInputs();
    if (const auto it = inputs.find (static_cast<Input> (slot)); it != inputs.end() && it->second != nullptr)
        it->second->subtractInMixMinus.set (direct);
}

// Decides direct monitoring for the first slot that carries this headphone index. Index 0 goes to
// refreshMainMonitoring, which also weighs solos and the headphone mute.
void MixoraSession::refreshHeadphoneMix (int h)
{
    if (h == 0)
    {
        refreshMainMonitoring();
        return;
    }

    int slot = -1;
    for (int i = 0; i < numDeviceChannels && slot < 0; ++i)
        if (deviceChannels[static_cast<size_t> (i)].headphoneIndex.get() == h)
            slot = i;
    if (slot < 0 || ! deviceChannels[static_cast<size_t> (slot)].connected.get())
        return;

    const int mix = h + 1;
    const bool live = uiMode.get() == UIMode::liveMixer;
    auto decide = [&] (int s, bool withSwitch) {
        const auto& c = deviceChannels[static_cast<size_t> (s)];
        const auto& m = c.mixes[static_cast<size_t> (mix)];
        // A muted send on a kind with its own mute switch keeps monitoring on, even outside live
        // mixer mode. syncDeviceLevel then writes level 0, since the send is muted.
        const bool switchMute = withSwitch && hasMuteSwitch (c.uid.get().uid.kind) && m.mute.get();
        const bool direct = switchMute || (live && ! m.mute.get() && ! m.disabled.get() && isInputActive (s));
        applyDeviceMonitor (s, mix, direct);
        setDirectMonitor (s, direct);
    };

    decide (slot, true);
    const auto u = deviceChannels[static_cast<size_t> (slot)].uid.get();
    // These kinds can fill several slots with inputs of one device. The inner uid is compared,
    // leaving out the channel mask, so the sibling inputs are decided as well, but without the
    // mute switch exception.
    if (u.uid.kind == DeviceKind::twoInputDevice || u.uid.kind == consoleKind)
        for (int i = 0; i < numDeviceChannels; ++i)
            if (i != slot && deviceChannels[static_cast<size_t> (i)].uid.get().uid == u.uid)
                decide (i, false);
}

// Outside live mixer mode nothing is eligible. A connected slot's own solo then wins, even over
// its mute; failing that, a solo elsewhere rules the slot out, and only without any solo does the
// send's mute count.
bool MixoraSession::isEligibleForMonitoring (int slot, int mix) const
{
    if (uiMode.get() != UIMode::liveMixer)
        return false;
    const auto& c = deviceChannels[static_cast<size_t> (slot)];
    if (c.connected.get() && c.solo.get())
        return true;

    // Slot 6 disregards the solo of the sounds channel; for other slots it counts like any foreign
    // solo.
    bool otherSolo = soundsChannel.solo.get() && slot != 6;
    for (int i = 0; i < numDeviceChannels; ++i)
        if (i != slot && deviceChannels[static_cast<size_t> (i)].connected.get() && deviceChannels[static_cast<size_t> (i)].solo.get())
            otherSolo = true;
    for (const auto& v : virtualChannels)
        if (v.solo.get())
            otherSolo = true;
    if (otherSolo)
        return false;

    const auto& m = c.mixes[static_cast<size_t> (mix)];
    return ! c.connected.get() || ! (m.mute.get() || m.disabled.get());
}

void MixoraSession::refreshMainMonitoring()
{
    int slot = -1;
    for (int i = 0; i < numDeviceChannels && slot < 0; ++i)
        if (deviceChannels[static_cast<size_t> (i)].headphoneIndex.get() == 0)
            slot = i;
    if (slot < 0)
        return;

    const int e = listenMixForIndexZero();
    const bool live = uiMode.get() == UIMode::liveMixer;
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    const auto u = c.uid.get();
    // Stays false for a disconnected slot or a kind without driven headphones, so the last line
    // still clears that input's mix-minus flag.
    bool direct = false;
    if (c.connected.get() && isHeadphoneKind (u.uid.kind))
    {
        const bool switchMute = hasMuteSwitch (u.uid.kind) && c.mixes[static_cast<size_t> (e)].mute.get();
        direct = switchMute || (isEligibleForMonitoring (slot, e) && ! headphoneMute.get() && isInputActive (slot) && live);
        applyDeviceMonitor (slot, e, direct);

        if (u.uid.kind == DeviceKind::twoInputDevice || u.uid.kind == consoleKind)
            for (int i = 0; i < numDeviceChannels; ++i)
                if (i != slot && deviceChannels[static_cast<size_t> (i)].uid.get().uid == u.uid)
                {
                    const bool other = isEligibleForMonitoring (i, e) && ! headphoneMute.get() && isInputActive (i) && live;
                    applyDeviceMonitor (i, e, other);
                    setDirectMonitor (i, other);
                }
    }
    setDirectMonitor (slot, direct);
}

void MixoraSession::applyDeviceMonitor (int slot, int mix, bool on)
{
    // A slot that is disconnected or listens to another mix keeps its record unchanged. This also
    // filters the sibling slots the refresh methods pass in, whose mix-minus flag is set
    // regardless.
    if (! isListenPath (slot, mix))
        return;
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    const auto u = c.uid.get();
    auto* record = findRecord (u);
    auto* monitor = record != nullptr ? monitorRecord (*record, u) : nullptr;
    if (monitor == nullptr)
        return;

    // Enabled must be written before the level: applyMixLevel reaches syncDeviceLevel, which sets
    // the console's source level only if it finds monitoring already on.
    monitor->enabled.assign (on);
    if (on)
        applyMixLevel (c.mixes[static_cast<size_t> (mix)].outputLevelDB.get(), slot, mix);
    else if (u.uid.kind == consoleKind)
        if (auto* source = consoleSource (*record, u))
            source->level.set (0.0f);
}

void MixoraSession::postHeadphoneRefresh (int slot)
{
    // Runs later on the message thread, when the session may be gone, hence the weak reference.
    // The headphone index is read at that time, so a change made in between is respected.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<MixoraSession> (this), slot] {
        if (auto* self = weak.get())
            if (const int h = self->deviceChannels[static_cast<size_t> (slot)].headphoneIndex.get(); h != -1)
                self->refreshHeadphoneMix (h);
    });
}

//==============================================================================
