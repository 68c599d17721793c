/*
 * Connects the session's device slots to the sources they name and keeps level, mute, processing
 * and switch values in step with them. bindChannel is the centre: it drops a slot's old
 * connections, takes one path for a generic system input and another for a device with a record,
 * and ends by pushing the slot's mixes, level and solo onward. Arrivals and departures go through
 * reconcileDevices into two pending lists, which the timer works off by calling bindChannel again.
 * The flags binding, padGuard, processingPending and bulkUpdate are shared by these methods and
 * hold back echoes and early announcements.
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

// Binding.

bool MixoraSession::isBlocked (const ChannelUID& u)
{
    // The maker test comes first, so the firmware question is put only for maker devices.
    // bindChannel treats a blocked channel like one without a record: it stays disconnected, but
    // with updateAvailable set.
    return isMakerDevice (u) && devices.needsFirmwareUpdate (u.uid);
}

// Emptying the name releases the slot's system input. The slot is used as an index unchecked, so
// the caller must have tested its range.
void MixoraSession::detachSystemInput (int slot)
{
    systemInputs[static_cast<size_t> (slot)]->deviceName.set ({});
}

// Can be called again for the same slot at any time, since each call starts by dropping what the
// last one connected. The uid passed in must be the one the slot holds, because helpers such as
// bindConsoleInputGain and updateInputLevelRange read it from the channel instead.
void MixoraSession::bindChannel (const ChannelUID& uid, int slot)
{
    if (! inRange (slot, 0, 6))
        return;

    // Held until the method returns. While it is set, setChannelInputLevel and mirrorDevicePad
    // ignore what the device reports, so values written to the device below do not come back and
    // overwrite the channel.
    GuardScope guard (binding);
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    // Must come before detachSystemInput. A generic slot has a connection that copies the input's
    // deviceName into nonTalmirDeviceUID, so emptying the name with it still alive would wipe the
    // UID the channel has stored.
    c.bindings.clear();
    // The console gain connection is kept outside c.bindings because it is replaced on its own
    // when the microphone type changes, so clearing the list does not cover it.
    consoleGainConnections[static_cast<size_t> (slot)].disconnect();
    detachSystemInput (slot);
    auto& sid = *systemInputs[static_cast<size_t> (slot)];

    if (isGeneric (uid))
    {
        // The stored UID goes to the input before the two-way connections are made, so the
        // channel's choice decides at the start; afterwards a change on either side is copied to
        // the other.
        sid.deviceName.set (c.nonTalmirDeviceUID.get());
        c.bindings.emplace_back (c.nonTalmirDeviceUID.changed.connect ([&sid] (const juce::String& v) { sid.deviceName.set (v); }));
        c.bindings.emplace_back (sid.deviceName.changed.connect ([&c] (const juce::String& v) { c.nonTalmirDeviceUID.set (v); }));
        c.connected.set (sid.available.get());
        c.bindings.emplace_back (sid.available.changed.connect ([&c] (bool v) { c.connected.set (v); }));
        updateInputLevelRange (sid.hasVolumeControl.get(), slot);
        c.bindings.emplace_back (sid.levelDb.changed.connect ([this, slot] (float v) { setChannelInputLevel (v, slot); }));
        c.bindings.emplace_back (sid.hasVolumeControl.changed.connect ([this, slot] (bool v) { updateInputLevelRange (v, slot); }));
    }
    else
    {
        // An empty uid is never looked up and ends in the same branch as an unknown device. The
        // blocked result is kept because it also tells the two cases apart in updateAvailable.
        const bool blocked = isBlocked (uid);
        auto* record = isEmpty (uid) ? nullptr : findRecord (uid);
        if (record == nullptr || blocked)
        {
            c.connected.set (false);
            c.updateAvailable.set (blocked);
            refreshHeadphoneMonitoring();
            // The early return skips applyMixes at the end, so the mutes are applied here for each
            // mix, after connected has gone false.
            for (int k = 0; k < numMixes; ++k)
                applyMixMute (slot, k);
            return;
        }

        // The device is known but its input cannot be opened yet. reconcileDevices queues the uid
        // if the slot is not connected, and the timer then leads back here through processPending
        // until the input is ready.
        if (! devices.isInputReady (uid.uid))
        {
            reconcileDevices();
            return;
        }

        const int id = uid.uid.deviceId;
        const int kind = uid.uid.kind;
        const auto mask = uid.inputChannelBitmap;
        {
            std::lock_guard<std::recursive_mutex> lock (c.connected.mutex);
            c.connected.assign (true);
        }
        c.updateAvailable.set (false);
        // Two selected channels make a stereo strip: a mask of 3 has two bits set and gives true,
        // a mask of 1 or 4 has one and gives false.
        c.stereo.set (std::popcount (mask) == 2);
        c.numDeviceChannels.set (devices.getInputChannelCount (id));
        c.numDeviceOutputChannels.set (devices.getOutputChannelCount (id));

        auto& level = levelRecord (*record, uid);
        updateInputLevelRange (level.available.get(), slot);

        // Null for anything but a console, so the three mask branches below apply to consoles
        // alone, and the last branch serves the remaining kinds.
        auto* source = kind == consoleKind ? consoleSource (*record, uid) : nullptr;
        if (source != nullptr && mask == 1)
        {
            // The gain to follow depends on the microphone type, so a change of type has to choose
            // the gain anew. The direct call after it covers the type already set, for which no
            // change will be reported.
            c.bindings.emplace_back (source->microphoneType.changed.connect ([this, slot] (int t) { bindConsoleInputGain (t, slot); }));
            bindConsoleInputGain (source->microphoneType.get(), slot);
        }
        else if (source != nullptr && mask == 2)
        {
            bindConsoleInputGain (0, slot);
        }
        else if (source != nullptr && mask == 4)
        {
            // Only later changes of the digital gain are followed here. Unlike masks 1 and 2,
            // which take over the console's gain while binding, this input starts from the level
            // the channel already has.
            c.bindings.emplace_back (source->digitalGain.changed.connect ([this, slot] (int v) { setChannelInputLevel (static_cast<float> (v), slot); }));
        }
        else if (kind != consoleKind)
        {
            c.bindings.emplace_back (level.level.changed.connect ([this, slot] (float v) { setChannelInputLevel (v, slot); }));
            c.bindings.emplace_back (level.available.changed.connect ([this, slot] (bool v) { updateInputLevelRange (v, slot); }));
        }

        // For this product the device's volume drives the level of a headphone mix.
        // onHeadphoneIndexChanged is called at once so that the current volume counts, not just
        // the next change.
        if (c.product.get() == 53)
        {
            c.bindings.emplace_back (record->levelSetting.level.changed.connect ([this, slot] (std::uint8_t v) { applyHeadphoneVolume (v, slot); }));
            onHeadphoneIndexChanged (slot);
        }

        if ((kind == consoleKind || isUsbMicrophoneKind (kind)) && slot != 6)
            if (auto* processing = getProcessingRecord (uid))
            {
                const int generation = devices.getProcessingGeneration (id);
                // Decides which side wins. If the device owns the processing, its values are
                // copied into the channel and followed from then on; otherwise the channel's
                // values are written into the device's record.
                if (ownsProcessingOnDevice (kind, c.product.get()))
                {
                    // Outside consoles, the channel's own on/off state survives. If the channel
                    // has the compressor off and the device reports it on with new parameters, the
                    // channel takes the parameters and stays off.
                    const bool keepEnabled = kind != consoleKind;
                    auto take = [keepEnabled] (auto& channelBlock, const auto& deviceValue) {
                        auto v = deviceValue;
                        if (keepEnabled)
                            v.enabled = channelBlock.get().enabled;
                        channelBlock.set (v);
                    };
                    auto compressor = processing->compressor.get();
                    // The generation is stamped on a local copy, so the device's record is left as
                    // it was.
                    compressor.generation = generation;
                    take (c.compressor, compressor);
                    take (c.noiseGate, processing->noiseGate.get());
                    take (c.veylaExciter, processing->veylaExciter.get());
                    take (c.dunmor, processing->dunmor.get());
                    // take is captured by value because it is a local that is gone once
                    // bindChannel returns, while c is an element of deviceChannels and can be held
                    // by reference.
                    c.bindings.emplace_back (processing->compressor.changed.connect ([&c, take] (const CompressorParams& v) { take (c.compressor, v); }));
                    c.bindings.emplace_back (processing->noiseGate.changed.connect ([&c, take] (const NoiseGateParams& v) { take (c.noiseGate, v); }));
                    c.bindings.emplace_back (processing->veylaExciter.changed.connect ([&c, take] (const VeylaExciterParams& v) { take (c.veylaExciter, v); }));
                    c.bindings.emplace_back (processing->dunmor.changed.connect ([&c, take] (const DunmorParams& v) { take (c.dunmor, v); }));
                }
                else
                {
                    auto compressor = c.compressor.get();
                    compressor.generation = generation;
                    c.compressor.set (compressor);
                    // The defaults step has to run before the four assigns below, because those
                    // copy the channel's blocks to the device as they stand at that moment.
                    OstrelFxDefaults::applyCompressorDefaults (c.compressor, c.product.get());
                    OstrelFxDefaults::applyNoiseGateDefaults (c.noiseGate, c.product.get());
                    OstrelFxDefaults::applyVeylaExciterDefaults (c.veylaExciter, c.product.get());
                    OstrelFxDefaults::applyDunmorDefaults (c.dunmor, c.product.get());
                    processing->compressor.assign (c.compressor.get());
                    processing->noiseGate.assign (c.noiseGate.get());
                    processing->veylaExciter.assign (c.veylaExciter.get());
                    processing->dunmor.assign (c.dunmor.get());
                }
            }

        if (isPadKind (kind))
        {
            // The channel's stored pad goes to the device first, and only then is the device
            // listened to. The same order is used for the high-pass filter and the boost, so a
            // saved session decides the starting state.
            setDevicePad (uid, c.pad.get());
            if (c.product.get() == 26)
                c.bindings.emplace_back (record->quarn.pad.changed.connect ([this, slot] (bool v) { mirrorDevicePad (v, slot); }));
        }

        if (isHighPassFilterKind (kind))
        {
            setDeviceHighPass (c.hpf.get(), slot);
            // The second input of a two-input device has a filter of its own. setDeviceHighPass
            // makes the same choice and must stay in step, or the slot would write one filter and
            // listen to the other.
            auto& filter = kind == DeviceKind::twoInputDevice && mask == 2 ? record->highPass2 : record->highPass;
            c.bindings.emplace_back (filter.changed.connect ([this, slot] (HighPassFiltrable v) { mirrorDeviceHighPass (v, slot); }));
        }

        if (isHighFrequencyBoostKind (kind))
        {
            setDeviceHfBoost (uid, c.hfBoost.get());
            const auto product = c.product.get();
            // Chosen by product number, not by kind. A product outside these three still gets the
            // stored boost written to it, but its changes are not followed.
            auto* boost = product == 28 ? &record->sobrin.hfBoost : product == 26 ? &record->quarn.hfBoost
                                                                 : product == 58 ? &record->nimsel.hfBoost
                                                                                 : nullptr;
            if (boost != nullptr)
                c.bindings.emplace_back (boost->changed.connect ([this, slot] (bool v) { mirrorDeviceHfBoost (v, slot); }));
        }

        // The device's switch acts on the first mix only; the mutes of the other mixes are left
        // alone.
        if (hasMuteSwitch (kind))
            if (auto* sw = deviceMuteSwitch (*record, kind))
                c.bindings.emplace_back (sw->changed.connect ([&c] (bool v) { c.mixes[0].mute.set (v); }));

        if (kind == consoleKind)
        {
            auto& flag = record->settings.presenterMode;
            // The flag can be true only for the single inputs 1, 2 and 4. With presenter mode on,
            // mask 4 gives true, while mask 3, which selects two channels, gives false.
            auto apply = [&c, mask] (bool v) { c.consoleInputFlag.set (v && (mask == 1 || mask == 2 || mask == 4)); };
            c.bindings.emplace_back (flag.changed.connect (apply));
            apply (flag.get());
        }

        for (const auto& active : devices.getActiveDeviceUids())
            if (active.kind == consoleKind)
                if (auto* console = devices.findDeviceState (active))
                    console->console.syncEnabled.set (active == uid.uid);

        const auto product = c.product.get();
        // The channel's gain assist mode is written to each of these products, but product 68 is
        // not listened to, so for it the value flows one way.
        if (product == 68 || product == 86 || product == 95 || product == 99)
        {
            record->wireless.gainAssistMode.set (c.gainAssist.get());
            if (product != 68)
                c.bindings.emplace_back (record->wireless.gainAssistMode.changed.connect (
                    [&c] (WirelessDeviceTypes::GainAssistMode v) { c.gainAssist.set (v); }));
        }
        if (product == 105)
        {
            record->wireless.noiseReduction.set (c.noiseReduction.get());
            c.bindings.emplace_back (record->wireless.noiseReduction.changed.connect (
                [&c] (WirelessDeviceTypes::NoiseReductionMode v) { c.noiseReduction.set (v); }));
        }
    }

    // Reached by generic inputs and by devices that were fully bound; the earlier returns skip it.
    // It comes last so that the level range and any values taken from the device are already in
    // the channel.
    applyMixes (c, slot);
    applyInputLevel (c.inputLevelDB.get(), slot);
    applySolo (c.solo.get(), slot);
}

// Starts from -12 to 12 dB and replaces that only where a better range is known. For a console the
// input bitmap alone decides and hardwareGain is ignored: bitmap 1 gives 0 to 76, bitmap 4 gives
// -24 to 12. Other sources use their own limits when they have a hardware gain, and a missing
// record leaves the starting range.
void MixoraSession::updateInputLevelRange (bool hardwareGain, int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    const auto u = c.uid.get();
    float lo = -12.0f, hi = 12.0f;
    if (isGeneric (u))
    {
        if (hardwareGain)
        {
            lo = systemInputs[static_cast<size_t> (slot)]->minLevelDb.get();
            hi = systemInputs[static_cast<size_t> (slot)]->maxLevelDb.get();
        }
    }
    else if (u.uid.kind == consoleKind)
    {
        switch (u.inputChannelBitmap)
        {
            case 1: lo = 0.0f; hi = 76.0f; break;
            case 2: lo = 0.0f; hi = 40.0f; break;
            case 4: lo = -24.0f; hi = 12.0f; break;
            default: break;
        }
    }
    else if (hardwareGain)
    {
        if (auto* record = findRecord (u))
        {
            lo = levelRecord (*record, u).minLevel.get();
            hi = levelRecord (*record, u).maxLevel.get();
        }
    }
    c.inputLevelMinDB = lo;
    c.inputLevelMaxDB = hi;
}

// Entry point for levels reported by a device. Reports that arrive while a slot is being bound are
// dropped, whichever slot they are for, because binding is one flag for the whole session.
void MixoraSession::setChannelInputLevel (float levelDB, int slot)
{
    if (! binding)
        deviceChannels[static_cast<size_t> (slot)].inputLevelDB.set (levelDB);
}

// Ties the slot to the gain that belongs to the given input type and takes over its present value.
// Without a record or console source it does nothing, which leaves an earlier connection in place.
void MixoraSession::bindConsoleInputGain (int inputType, int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    auto* record = findRecord (c.uid.get());
    auto* source = record != nullptr ? consoleSource (*record, c.uid.get()) : nullptr;
    if (source == nullptr)
        return;

    auto& gain = consoleGain (*source, inputType);
    // One connection is kept per slot, so the gain of the new type takes the place of the former
    // one.
    consoleGainConnections[static_cast<size_t> (slot)] =
        gain.changed.connect ([this, slot] (int v) { setChannelInputLevel (static_cast<float> (v), slot); });
    // Written straight to the channel, not through setChannelInputLevel, because bindChannel calls
    // this with binding set and the value would be dropped there.
    c.inputLevelDB.set (static_cast<float> (gain.get()));
    // The false has no effect on a console, whose range comes from the bitmap.
    updateInputLevelRange (false, slot);
}

void MixoraSession::onConnectedChanged (bool online, int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    const auto u = c.uid.get();
    if (online)
    {
        c.onBoardProcessing.set (u.uid.kind == consoleKind || devices.hasOnBoardProcessing (u.uid.deviceId));
        if (DeviceKind::isTransmitterChannel (u.uid.kind))
            if (auto* record = findRecord (u))
                if (const auto txProduct = record->wireless.productId.get(); txProduct != c.product.get())
                {
                    // Has to be worked out before the product changes, since the default name is
                    // built from the old product number. A name the user typed differs from it and
                    // is kept.
                    const bool defaultName = c.name.get() == devices.getSourceDisplayName (u, c.product.get());
                    c.product.set (txProduct);
                    if (defaultName)
                        c.name.set (devices.getSourceDisplayName (u, txProduct));
                }
    }

    // During these bulk steps a notice per channel would be premature; processPending and
    // createDefaultSession call channelsChanged themselves when they are through.
    if (bulkUpdate || processingPending || removing)
        return;
    if (isGeneric (u))
        saveRequested();
    else
        channelsChanged();
}

void MixoraSession::onHeadphoneIndexChanged (int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    const int h = c.headphoneIndex.get();
    // -1 means that no headphone mix is assigned, and it must be caught before the index is used.
    // Index h addresses mix h + 1, so 0 stands for mixes[1] and mixes[0] is out of reach.
    if (h == -1 || c.product.get() != 53)
        return;
    c.mixes[static_cast<size_t> (h + 1)].link.set (false);
    if (auto* record = findRecord (c.uid.get()))
        applyHeadphoneVolume (record->levelSetting.level.get(), slot);
}

void MixoraSession::applyHeadphoneVolume (std::uint8_t volume, int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    const int h = c.headphoneIndex.get();
    if (h == -1)
        return;
    const float top = deviceCeilingDB (c.uid.get().uid.kind);
    // Maps 0 to 100 evenly onto -60 dB up to the ceiling of the device kind. With a ceiling of 12
    // dB, volume 50 gives 72 * 50 / 100 - 60 = -24 dB, and volume 100 gives 12 dB.
    c.mixes[static_cast<size_t> (h + 1)].outputLevelDB.set ((top + 60.0f) * static_cast<float> (volume) / 100.0f - 60.0f);
}

// Returns a pointer into the device's record, not a copy, so writing through it changes the
// record. It is null for an unknown device, for a console bitmap without a group and for the
// sound-pad pair, so callers must test it.
OstrelFxSettings* MixoraSession::getProcessingRecord (const ChannelUID& u)
{
    auto* record = findRecord (u);
    if (record == nullptr)
        return nullptr;
    if (u.uid.kind == DeviceKind::twoInputDevice)
        return u.inputChannelBitmap == 2 ? &record->ostrelFx2 : &record->ostrelFx;
    if (u.uid.kind == consoleKind)
    {
        const int g = consoleGroup (u.inputChannelBitmap);
        if (g < 0 || u.inputChannelBitmap == soundPadPair)
            return nullptr;
        return &record->settings.channels[static_cast<size_t> (g)].processing;
    }
    return &record->ostrelFx;
}

void MixoraSession::setDevicePad (const ChannelUID& u, bool value)
{
    // A record that is not found is not written: there is no shared default to spoil.
    auto* record = findRecord (u);
    if (record == nullptr)
        return;
    if (u.uid.kind == 23)
        record->sobrin.pad.assign (value);
    else if (u.uid.kind == 28)
        record->quarn.pad.assign (value);
}

// The numbers here are device kinds, whereas bindChannel picks the part to listen to by product.
// The two must not be mixed up: kind 28 writes quarn, while product 28 is followed through sobrin.
void MixoraSession::setDeviceHfBoost (const ChannelUID& u, bool value)
{
    auto* record = findRecord (u);
    if (record == nullptr)
        return;
    if (u.uid.kind == 23)
        record->sobrin.hfBoost.assign (value);
    else if (u.uid.kind == 26)
        record->nimsel.hfBoost.assign (value);
    else if (u.uid.kind == 28)
        record->quarn.hfBoost.assign (value);
}

void MixoraSession::setDeviceHighPass (HighPassFiltrable value, int slot)
{
    const auto u = deviceChannels[static_cast<size_t> (slot)].uid.get();
    if (! isHighPassFilterKind (u.uid.kind))
        return;
    if (auto* record = findRecord (u))
        (u.uid.kind == DeviceKind::twoInputDevice && u.inputChannelBitmap == 2 ? record->highPass2 : record->highPass).assign (value);
}

void MixoraSession::setDeviceGainAssist (WirelessDeviceTypes::GainAssistMode value, int slot)
{
    if (auto* record = findRecord (deviceChannels[static_cast<size_t> (slot)].uid.get()))
        record->wireless.gainAssistMode.set (value);
}

void MixoraSession::setDeviceNoiseReduction (WirelessDeviceTypes::NoiseReductionMode value, int slot)
{
    if (auto* record = findRecord (deviceChannels[static_cast<size_t> (slot)].uid.get()))
        record->wireless.noiseReduction.set (value);
}

void MixoraSession::mirrorDevicePad (bool value, int slot)
{
    // binding drops the echo of the pad value that bindChannel itself has just written, and
    // padGuard drops a report that arrives while an earlier one is still being passed to the
    // channel.
    if (binding || padGuard)
        return;
    GuardScope guard (padGuard);
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    if (isPadKind (c.uid.get().uid.kind))
        c.pad.set (value);
}

void MixoraSession::mirrorDeviceHfBoost (bool value, int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    if (isHighFrequencyBoostKind (c.uid.get().uid.kind))
        c.hfBoost.set (value);
}

void MixoraSession::mirrorDeviceHighPass (HighPassFiltrable value, int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    if (isHighPassFilterKind (c.uid.get().uid.kind))
        c.hpf.set (value);
}

//==============================================================================
// Device events and the pending lists.

void MixoraSession::reconcileDevices()
{
    const auto active = devices.getActiveDeviceUids();
    for (auto& c : deviceChannels)
    {
        const auto u = c.uid.get();
        if (isEmpty (u) || isGeneric (u) || isSoundPadPair (u))
            continue;
        if (contains (active, u.uid))
        {
            eraseAll (pendingDetach, u);
            // A blocked device is left out of the queue because bindChannel would refuse it each
            // time; updateFirmwareFlags binds it once the block is lifted.
            if (! c.connected.get() && ! isBlocked (u))
                addOnce (pendingAttach, u);
        }
        else
        {
            eraseAll (pendingAttach, u);
            if (c.connected.get())
                addOnce (pendingDetach, u);
        }
    }

    if (! pendingAttach.empty() || ! pendingDetach.empty())
    {
        // Each call that finds work restarts the clock, so the time limit in timerCallback counts
        // from the latest device change.
        pendingStart = nowMs();
        startTimer (pendingIntervalMs);
    }
    refreshConsolePresence();
}

void MixoraSession::refreshConsolePresence()
{
    // Of several active consoles, only the first in the list gets syncEnabled; the rest are
    // switched off.
    bool first = true, any = false;
    for (const auto& u : devices.getActiveDeviceUids())
        if (u.kind == consoleKind)
        {
            any = true;
            if (auto* record = devices.findDeviceState (u))
                record->console.syncEnabled.set (first);
            first = false;
        }
    consoleConnected.set (any);
}

// Tries each queued uid once and returns true when both lists are empty. processingPending keeps
// onConnectedChanged quiet meanwhile, so the change is announced once at the end instead of once
// per channel.
bool MixoraSession::processPending()
{
    GuardScope guard (processingPending);
    auto slotOf = [this] (const ChannelUID& u) {
        for (int i = 0; i < numDeviceChannels; ++i)
            if (deviceChannels[static_cast<size_t> (i)].uid.get() == u)
                return i;
        return -1;
    };

    // Loops over a copy because the list changes underneath: entries are erased here, and
    // bindChannel can call reconcileDevices, which edits both lists.
    for (const auto& u : std::vector<ChannelUID> (pendingAttach))
    {
        const int slot = slotOf (u);
        if (slot < 0)
            eraseAll (pendingAttach, u);
        else if (! deviceChannels[static_cast<size_t> (slot)].connected.get() && devices.isInputReady (u.uid) && ! bulkUpdate)
            bindChannel (u, slot);
    }
    for (const auto& u : std::vector<ChannelUID> (pendingDetach))
    {
        const int slot = slotOf (u);
        // A uid that no slot holds any more has nothing to unbind and is dropped. Otherwise
        // bindChannel finds out for itself that the device is gone.
        if (slot < 0)
            eraseAll (pendingDetach, u);
        else if (! bulkUpdate)
            bindChannel (u, slot);
    }

    for (auto& c : deviceChannels)
    {
        const auto u = c.uid.get();
        if (isGeneric (u) || isSoundPadPair (u))
            continue;
        // The connected state after binding decides what is finished. A slot that is still offline
        // stays in pendingAttach and is tried again on the next tick.
        if (c.connected.get())
            eraseAll (pendingAttach, u);
        else
            eraseAll (pendingDetach, u);
        c.waitingForDevice.set (contains (pendingAttach, u));
    }

    if (pendingAttach.empty() && pendingDetach.empty())
    {
        channelsChanged();
        return true;
    }
    return false;
}

void MixoraSession::timerCallback()
{
    // Unsigned subtraction stays right when the millisecond counter wraps: a start of 4294967290
    // and a present value of 10 give 16.
    const std::uint32_t elapsed = nowMs() - pendingStart;
    const bool done = processPending();
    if (! done && elapsed <= pendingLimitMs)
        return;
    // After the limit the channels stop showing that they wait and the timer ends, but the pending
    // lists keep their entries for the next reconcileDevices.
    if (elapsed > pendingLimitMs)
        for (auto& c : deviceChannels)
            c.waitingForDevice.set (false);
    stopTimer();
}

void MixoraSession::updateFirmwareFlags()
{
    for (int i = 0; i < numDeviceChannels; ++i)
    {
        auto& c = deviceChannels[static_cast<size_t> (i)];
        const auto u = c.uid.get();
        if (isEmpty (u) || isGeneric (u))
            continue;
        const bool blocked = isBlocked (u);
        // Only a change of state leads to a new binding, so calling this repeatedly does not
        // disturb running channels.
        if (blocked == c.updateAvailable.get())
            continue;
        c.updateAvailable.set (blocked);
        if (! bulkUpdate)
            bindChannel (u, i);
    }
}

void MixoraSession::updateSoundsAssignment()
{
    const bool padsFromDevice = smartPads.sessionUid.get().isValid() && smartPads.state.get() == SmartPads::StateType::ready;
    const AudioDeviceChannel* pair = nullptr;
    for (const auto& c : deviceChannels)
        if (isSoundPadPair (c.uid.get()))
            pair = &c;

    if (pair != nullptr)
    {
        // The call ends after the removal, so pair, which points into deviceChannels, is not read
        // once that slot has changed.
        removeChannel (pair->uid.get());
        return;
    }
    if (! padsFromDevice)
        return;
    if (soundsChannel.uid.get() == soundsUid())
        addChannel (ChannelUID { smartPads.sessionUid.get(), soundPadPair });
    else if (! bulkUpdate)
        channelsChanged();
}

void MixoraSession::onListenMixChanged (MixTypeMixora mix)
{
    for (auto& c : deviceChannels)
        if (! isEmpty (c.uid.get()) && c.connected.get())
            c.mixes[static_cast<size_t> (toIndex (mix))].outputLevelDB.notify();
    refreshHeadphoneMonitoring();
}

void MixoraSession::onUIModeChanged (UIMode mode)
{
    refreshHeadphoneMonitoring();
    if (mixer != nullptr)
        mixer->getSessionControls().playbackMode.set (mode == UIMode::recordings);
}

void MixoraSession::onSuspendedChanged (bool isSuspended)
{
    // Only resuming has work to do: each occupied slot is bound afresh. The UI mode is applied
    // again even during a bulk update, when the binding is skipped.
    if (isSuspended)
        return;
    if (! bulkUpdate)
        for (int i = 0; i < numDeviceChannels; ++i)
            if (const auto u = deviceChannels[static_cast<size_t> (i)].uid.get(); ! isEmpty (u))
                bindChannel (u, i);
    onUIModeChanged (uiMode.get());
}
