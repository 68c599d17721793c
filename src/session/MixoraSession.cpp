/*
 * Keeps the session's channels in step with the connected devices, the mixer and the session file.
 * The constructor connects seven device slots, six virtual channels and the sounds channel to
 * mixer inputs, then pushes their starting values, since signals report only later changes.
 * addChannel builds an entry from defaults, remembered switches and device data and applies it to
 * a slot; removeChannel empties a slot and closes the gaps in positions and generic numbers. A
 * completed removal, or an add outside a bulk update, fires channelsChanged, which requests a save
 * and so writes the session file.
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


//==============================================================================
MixoraSession::Channel::~Channel()
{
    unbindCurrentMix();
}

void MixoraSession::Channel::reset()
{
    uid.set (ChannelUID {});
    name.set ({});
    stereo.set (false);
    inputLevelDB.set (0.0f);
    solo.set (false);
    colour.set (juce::Colour (0x00000000));
    // -1 marks a channel without a place in the order; removing such a channel moves no other.
    position.set (-1);
}

void MixoraSession::Channel::attachToMixSelector (LocalProperty<MixTypeMixora>& selector)
{
    // The before signal releases the old mix while currentMix still names it, and the changed
    // signal binds the new one. With both bound at once, the current values would carry one mix's
    // settings into the other.
    selectorBefore = selector.before.connect ([this] (MixTypeMixora) { unbindCurrentMix(); });
    selectorChanged = selector.changed.connect ([this] (MixTypeMixora m) { bindCurrentMix (toIndex (m)); });
    // The selector's present value raises no signal, so it is bound directly.
    unbindCurrentMix();
    bindCurrentMix (toIndex (selector.get()));
}

void MixoraSession::Channel::bindCurrentMix (int mix)
{
    // After a selector change the old mix is already released, so an index out of range leaves the
    // current values tied to no mix.
    if (! inRange (mix, 0, numMixes - 1))
        return;

    unbindCurrentMix();
    currentMix = mix;
    auto& m = mixes[static_cast<size_t> (mix)];
    bindBothWays (m.outputLevelDB, currentLevelDB);
    bindBothWays (m.mute, currentMute);
    bindBothWays (m.disabled, currentDisabled);
    bindBothWays (m.link, currentLink);
    currentBound = true;
}

void MixoraSession::Channel::unbindCurrentMix()
{
    // currentBound lets the destructor, attachToMixSelector and bindCurrentMix call this without
    // checking whether a mix is bound.
    if (! currentBound)
        return;

    auto& m = mixes[static_cast<size_t> (currentMix)];
    unbindBothWays (m.outputLevelDB, currentLevelDB);
    unbindBothWays (m.mute, currentMute);
    unbindBothWays (m.disabled, currentDisabled);
    unbindBothWays (m.link, currentLink);
    currentBound = false;
}

// The bindings are dropped first, so that whatever they tie to these properties does not follow
// the resets. The compressor, gate, exciter and bass settings are not reset here; removeChannel
// stores their switches before it calls this.
void MixoraSession::AudioDeviceChannel::reset()
{
    bindings.clear();
    Channel::reset();
    connected.set (false);
    waitingForDevice.set (false);
    alert.set (false);
    product.set (0);
    fwVersion.set ({});
    sn.set ({});
    pad.set (false);
    hpf.set (HighPassFiltrable {});
    hfBoost.set (false);
    onBoardProcessing.set (false);
    isNonTalmirDevice.set (false);
    nonTalmirDeviceUID.set ({});
    numDeviceChannels.set (0);
    nonTalmirChannelsMask.set (0);
    headphoneIndex.set (-1);
    updateAvailable.set (false);
    consoleInputFlag.set (false);
}

//==============================================================================
MixoraSession::MixoraSession (Services s)
    : devices (s.devices), mixer (s.mixer), smartPads (s.smartPads), uiMode (s.uiMode), suspended (s.suspended),
      fadeActive (s.fadeActive), clock (std::move (s.steadyClockMs))
{
    // The JUCE millisecond counter is the default clock. It has 32 bits and wraps after about 49.7
    // days, so only differences between its values mean anything.
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounter(); };

    faderLaw = LevelScales::sessionLevelScale;
    if (s.padLookups != nullptr)
        padsBridge = std::make_unique<SmartPadsSyncTreeBridge> (*s.padLookups, smartPads, smartPads.sessionUid);
    // Without a factory from the services, each system input gets one that returns null.
    for (auto& input : systemInputs)
        input = std::make_unique<SystemInputDevice> (s.systemInputs ? s.systemInputs
                                                                    : [] (const LocalProperty<juce::String>&, const LocalProperty<std::uint8_t>&)
                                                                          -> std::unique_ptr<SystemInputDevice::ImplBase> { return {}; });

    for (int i = 0; i < numDeviceChannels; ++i)
    {
        auto& c = deviceChannels[static_cast<size_t> (i)];
        c.attachToMixSelector (selectedMix);
        c.mixerChannel = static_cast<Input> (i);
        // The effect settings are whole structs held in properties, so each is copied, changed and
        // set back for the change to go through the property.
        auto comp = c.compressor.get();
        comp.enabled = true;
        c.compressor.set (comp);
        auto gate = c.noiseGate.get();
        gate.enabled = false;
        c.noiseGate.set (gate);
        auto exciter = c.veylaExciter.get();
        exciter.enabled = true;
        c.veylaExciter.set (exciter);
        auto bass = c.dunmor.get();
        bass.enabled = true;
        c.dunmor.set (bass);
    }

    for (int j = 0; j < numVirtualChannels; ++j)
    {
        auto& c = virtualChannels[static_cast<size_t> (j)];
        c.attachToMixSelector (selectedMix);
        c.name.set (channelTypeName (static_cast<Input> (7 + j)));
        // Virtual channel j feeds mixer input 7 + j, so the six of them take inputs 7 to 12, after
        // the device slots' 0 to 6.
        c.mixerChannel = static_cast<Input> (7 + j);
        c.inputLevelDB.set (-12.0f);
        c.inputLevelMinDB = -24.0f;
        c.inputLevelMaxDB = 0.0f;
        c.stereo.set (true);
    }

    connections.emplace_back (devices.deviceListChanged.connect ([this] (const UID&) { reconcileDevices(); }));
    connections.emplace_back (uiMode.changed.connect ([this] (UIMode m) { onUIModeChanged (m); }));
    connections.emplace_back (suspended.changed.connect ([this] (bool v) { onSuspendedChanged (v); }));

    for (int j = 0; j < numDeviceChannels; ++j)
    {
        auto& c = deviceChannels[static_cast<size_t> (j)];
        c.inputLevelDB.set (0.0f);
        c.inputLevelMinDB = -12.0f;
        c.inputLevelMaxDB = 12.0f;

        if (mixer != nullptr)
        {
            // An input the mixer lacks, or one without a strip or send effects, gets no headphone
            // refresh reactions; the rest of the slot is set up all the same.
            const auto& inputs = mixer->getInputs();
            if (const auto it = inputs.find (static_cast<Input> (j)); it != inputs.end() && it->second != nullptr && it->second->sendEffects != nullptr)
            {
                connections.emplace_back (it->second->sendEffects->noVoiceEffect.changed.connect ([this, j] (bool) { postHeadphoneRefresh (j); }));
                if (fadeActive != nullptr)
                    connections.emplace_back (fadeActive->changed.connect ([this, j] (bool) { postHeadphoneRefresh (j); }));
            }
        }

        connectDeviceSlot (j);
        // Connecting the slot reports later changes only, so its present mixes and solo are passed
        // on once here.
        applyMixes (c, j);
        applySolo (c.solo.get(), j);
    }

    for (int j = 0; j < numVirtualChannels; ++j)
    {
        auto& c = virtualChannels[static_cast<size_t> (j)];
        const int input = 7 + j;
        connections.emplace_back (c.uid.changed.connect ([this, j] (const ChannelUID&) { applyVirtualChannel (j); }));
        connections.emplace_back (c.inputLevelDB.changed.connect ([this, input] (float v) { applyInputLevel (v, input); }));
        connections.emplace_back (c.solo.changed.connect ([this, input] (bool v) { applySolo (v, input); }));
        connectMixReactions (c, input);
        applyVirtualChannel (j);
    }

    soundsChannel.attachToMixSelector (selectedMix);
    soundsChannel.uid.set (soundsUid());
    soundsChannel.name.set ("SOUNDS");
    soundsChannel.stereo.set (true);
    soundsChannel.colour.set (juce::Colour (soundsColour));
    soundsChannel.mixerChannel = Input::soundPads;
    constexpr int soundsInput = toIndex (Input::soundPads);
    connections.emplace_back (soundsChannel.solo.changed.connect ([this] (bool v) { applySolo (v, soundsInput); }));
    connectMixReactions (soundsChannel, soundsInput);
    applyMixes (soundsChannel, soundsInput);

    if (mixer != nullptr)
        for (const auto& [type, strip] : mixer->getStreamMix().strips)
            if (strip != nullptr)
                connections.emplace_back (strip->listen.before.connect ([this, t = type] (bool v) { onStreamListenChanging (t, v); }));
    applySolo (soundsChannel.solo.get(), soundsInput);

    // Devices listed before deviceListChanged was connected sent no signal to this session, so
    // they are looked for here. reconcileDevices takes no uid, so the first device of a listed
    // kind is enough.
    for (const auto& u : devices.getActiveDeviceUids())
        if (u.kind == 3 || u.kind == 5 || u.kind == 8 || u.kind == 11 || u.kind == 13 || u.kind == DeviceKind::twoInputDevice)
        {
            reconcileDevices();
            break;
        }

    // The application's sounds and the console's sound-pad pair share one set of mix settings.
    auto& six = deviceChannels[6];
    bindBothWays (soundsChannel.solo, six.solo);
    for (size_t k = 0; k < numMixes; ++k)
    {
        bindBothWays (soundsChannel.mixes[k].outputLevelDB, six.mixes[k].outputLevelDB);
        bindBothWays (soundsChannel.mixes[k].mute, six.mixes[k].mute);
        bindBothWays (soundsChannel.mixes[k].disabled, six.mixes[k].disabled);
        bindBothWays (soundsChannel.mixes[k].link, six.mixes[k].link);
    }
    bindBothWays (soundsChannel.currentLevelDB, six.currentLevelDB);
    bindBothWays (soundsChannel.currentMute, six.currentMute);
    bindBothWays (soundsChannel.currentDisabled, six.currentDisabled);
    bindBothWays (soundsChannel.currentLink, six.currentLink);

    connections.emplace_back (soundsChannel.uid.changed.connect ([this] (const ChannelUID&) { updateSoundsAssignment(); }));
    connections.emplace_back (smartPads.sessionUid.changed.connect ([this] (const UID&) { updateSoundsAssignment(); }));
    connections.emplace_back (smartPads.state.changed.connect ([this] (SmartPads::StateType) { updateSoundsAssignment(); }));
    updateSoundsAssignment();

    // Both channelsChanged and channelSetupChanged lead to saveRequested, the signal that writes
    // the file. They are connected only now, so signals raised while the slots were being set up
    // write nothing through here.
    connections.emplace_back (channelsChanged.connect ([this] { saveRequested(); }));
    connections.emplace_back (saveRequested.connect ([this] { writeSessionFile(); }));
    connections.emplace_back (channelSetupChanged.connect ([this] { saveRequested(); }));
    connections.emplace_back (listenMix.changed.connect ([this] (MixTypeMixora m) { onListenMixChanged (m); }));

    if (mixer != nullptr)
    {
        // The mix selections go one way to the mixer; the two output mutes both ways.
        auto controls = mixer->getSessionControls();
        selectedMix.bindTo (controls.meteredMix);
        listenMix.bindTo (controls.headphone1Mix);
        monitorMix.bindTo (controls.monitorMix);
        bindBothWays (headphoneMute, controls.headphone1Mute);
        bindBothWays (monitorMute, controls.monitorMute);
    }
    connections.emplace_back (headphoneMute.changed.connect ([this] (bool) { refreshMainMonitoring(); }));

    listenMix.notify();
    refreshConsolePresence();

    connections.emplace_back (devices.deviceRemoved.connect ([this] (int) { updateFirmwareFlags(); }));
    connections.emplace_back (devices.transmitterChannelRemoved.connect ([this] (const UID&) { updateFirmwareFlags(); }));
}

MixoraSession::~MixoraSession()
{
    // A console left in a multi-output mode would keep routing for a program that is gone.
    for (const auto& u : devices.getActiveDeviceUids())
        if (u.kind == consoleKind)
            if (auto* record = devices.findDeviceState (u))
                record->console.outputMultiMode.set (OutputMultiModeType {});

    // Each binding made in the constructor is undone the way it was made, one way for the three
    // mixes and both ways for the two mutes, while this object's properties still exist.
    if (mixer != nullptr)
    {
        auto controls = mixer->getSessionControls();
        selectedMix.unbindTo (controls.meteredMix);
        listenMix.unbindTo (controls.headphone1Mix);
        monitorMix.unbindTo (controls.monitorMix);
        unbindBothWays (headphoneMute, controls.headphone1Mute);
        unbindBothWays (monitorMute, controls.monitorMute);
    }
    padsBridge.reset();

    // The timer and the connections stop before the members are destroyed, so no callback reaches
    // a session that is partly gone.
    stopTimer();
    connections.clear();
    for (auto& c : deviceChannels)
        c.bindings.clear();
    for (auto& c : consoleGainConnections)
        c.disconnect();
}

std::uint32_t MixoraSession::nowMs() const
{
    return clock();
}

//==============================================================================
bool MixoraSession::isVirtualUid (const ChannelUID& u) noexcept
{
    // A virtual channel's uid carries its mixer input number as the device id: 7 is the first
    // virtual channel and 12 the last.
    return inRange (u.uid.deviceId, 7, 12) && u.uid.kind == 0 && u.inputChannelBitmap == 1;
}

juce::Colour MixoraSession::chooseColour (const std::vector<juce::Colour>& used)
{
    // Gives the first palette colour not yet in use, and transparent black, the colour of an
    // emptied channel, once all are taken.
    for (auto argb : padPalette)
        if (std::find (used.begin(), used.end(), juce::Colour (argb)) == used.end())
            return juce::Colour (argb);
    return juce::Colour (0x00000000);
}

// The sounds uid refreshes the sounds channel, a virtual uid goes to the channel its number names,
// and any other uid becomes a device entry that needs a slot. bulkUpdate holds channelsChanged
// back, so a batch of adds need not announce each one.
void MixoraSession::addChannel (const ChannelUID& requested)
{
    if (requested == soundsUid())
    {
        // The present position is passed back in, so adding the sounds channel again does not move
        // it.
        applyChannelEntry (soundsChannel, makeEntry (soundsUid(), "SOUNDS", juce::Colour (soundsColour), soundsChannel.position.get()));
        if (! bulkUpdate)
            channelsChanged();
        return;
    }

    std::vector<juce::Colour> used;
    int largest = -1;
    int genericCount = 0;
    for (const auto& c : deviceChannels)
    {
        // Slots with the input Input::sounds are left out. The sound-pad pair is given position
        // INT_MAX below, and counting that would make largest + 1 overflow.
        if (c.mixerChannel == Input::sounds || isEmpty (c.uid.get()))
            continue;
        used.push_back (c.colour.get());
        largest = std::max (largest, c.position.get());
        if (isGeneric (c.uid.get()))
            ++genericCount;
    }
    for (const auto& c : virtualChannels)
    {
        if (isEmpty (c.uid.get()))
            continue;
        used.push_back (c.colour.get());
        largest = std::max (largest, c.position.get());
    }
    const auto colour = chooseColour (used);
    // Positions 0, 1 and 2 in use give 3; with no channel at all, -1 + 1 gives 0.
    const int next = largest + 1;

    if (isVirtualUid (requested))
    {
        auto& target = virtualChannels[static_cast<size_t> (requested.uid.deviceId - 7)];
        applyChannelEntry (target, makeEntry (requested, channelTypeName (static_cast<Input> (requested.uid.deviceId)), colour, next));
        if (! bulkUpdate)
            channelsChanged();
        return;
    }

    SessionData::AudioDeviceChannelData e;
    e.uid = requested;
    e.position = next;
    e.colour = colour.getARGB();
    // Stays for generic inputs and for sources the device list has no information on.
    e.fwVersion = "0.0.0";
    const bool generic = isGeneric (requested);

    if (generic)
    {
        // The count of generic channels is also the next free number: with 0 and 1 present the new
        // one becomes 2. This relies on removeChannel keeping the numbers without gaps.
        e.uid = genericUid (genericCount);
        e.name = juce::translate ("AUDIO_DEVICE").toStdString();
        e.isNonTalmirDevice = true;
    }
    else
    {
        const auto info = devices.getDeviceInfo (requested.uid.deviceId);
        // A transmitter channel takes its product and switches from its own record. Other sources,
        // and transmitters without a record, take the product from the device information if there
        // is any.
        auto* record = DeviceKind::isTransmitterChannel (requested.uid.kind) ? findRecord (requested) : nullptr;
        if (record != nullptr)
        {
            e.product = record->wireless.productId.get();
            e.gainAssist = static_cast<std::uint8_t> (record->wireless.gainAssistMode.get());
            e.noiseReduction = static_cast<std::uint8_t> (record->wireless.noiseReduction.get());
        }
        else if (info)
        {
            e.product = info->productId;
        }

        if (e.product == 85)
        {
            // For this product the colour goes by the input bitmap and replaces the palette's
            // choice; a bitmap not listed gets transparent black.
            switch (requested.inputChannelBitmap)
            {
                case 1: e.colour = 0xFFFF00B8; break;
                case 2: e.colour = 0xFF00EF18; break;
                case 4: e.colour = 0xFF00D1FF; break;
                case 24: e.colour = 0xFF9EFF00; break;
                case 96: e.colour = 0xFFFF7A00; break;
                case 384: e.colour = 0xFFFAFF00; break;
                default: e.colour = 0x00000000; break;
            }
        }
        // Two set bits mean a stereo pair: 24 is binary 11000 and 96 is 1100000, while 4 has a
        // single bit and is mono.
        e.stereo = std::popcount (requested.inputChannelBitmap) == 2;
        e.name = devices.getSourceDisplayName (requested, e.product).toStdString();
        if (info)
        {
            e.fwVersion = juce::String::formatted ("%d.%d.%d", info->firmwareVersion[0], info->firmwareVersion[1], info->firmwareVersion[2]).toStdString();
            e.sn = info->serialNumber.toStdString();
            // The counts are stored in a byte, so they are limited to 255 first; a plain cast
            // would turn 256 into 0.
            e.numDeviceChannels = static_cast<std::uint8_t> (juce::jlimit (0, 255, devices.getInputChannelCount (requested.uid.deviceId)));
            e.numDeviceOutputChannels = static_cast<std::uint8_t> (juce::jlimit (0, 255, devices.getOutputChannelCount (requested.uid.deviceId)));
        }
    }
    // Another maker's input has no channels chosen until its device is.
    e.nonTalmirChannelsMask = generic ? 0u : e.uid.inputChannelBitmap;
    // The remembered switches (an unseen source is remembered with the defaults) and the live device.
    e.initFromDevice (devices, cachedDevices);

    // Three console pairs have fixed slots: the sound pads 6, bitmap 96 slot 4 and bitmap 384 slot
    // 5. Anything else takes the first empty slot from 0 to 3; when those four are full, slot
    // stays -1 and no entry is applied.
    int slot = -1;
    if (requested.uid.kind == consoleKind && requested.inputChannelBitmap == soundPadPair)
    {
        slot = 6;
        // INT_MAX sorts the pair after every other channel, and removeChannel leaves that value
        // alone when it closes gaps.
        e.position = INT_MAX;
        // The sound-pad pair shows the sounds channel's colour and shares its sends (bound both ways).
        e.colour = soundsChannel.colour.get().getARGB();
        for (size_t k = 0; k < numMixes; ++k)
        {
            const auto& m = soundsChannel.mixes[k];
            e.mixes[k] = { m.outputLevelDB.get(), m.mute.get(), m.disabled.get(), m.link.get() };
        }
    }
    else if (requested.uid.kind == consoleKind && requested.inputChannelBitmap == 96)
        slot = 4;
    else if (requested.uid.kind == consoleKind && requested.inputChannelBitmap == 384)
        slot = 5;
    else
        for (int i = 0; i < 4 && slot < 0; ++i)
            if (isEmpty (deviceChannels[static_cast<size_t> (i)].uid.get()))
                slot = i;

    if (slot >= 0)
    {
        // The entry carries the slot's present headphone index, so applying it does not change the
        // index; assignHeadphoneIndexes then renumbers with the new source in place.
        e.headphoneIndex = deviceChannels[static_cast<size_t> (slot)].headphoneIndex.get();
        applyDeviceEntry (deviceChannels[static_cast<size_t> (slot)], e);
        assignHeadphoneIndexes();
        refreshHeadphoneMonitoring();
    }

    if (! bulkUpdate)
        channelsChanged();
}

void MixoraSession::removeChannel (const ChannelUID& uid)
{
    if (uid == soundsUid())
    {
        // Setting the empty uid fires its changed signal, which updates the sounds assignment. The
        // channel's mixes and other settings stay.
        if (! isEmpty (soundsChannel.uid.get()))
            soundsChannel.uid.set (ChannelUID {});
        channelsChanged();
        return;
    }

    Channel* found = nullptr;
    AudioDeviceChannel* device = nullptr;
    if (isVirtualUid (uid))
    {
        for (auto& c : virtualChannels)
            if (c.uid.get() == uid)
                found = &c;
    }
    else
    {
        for (auto& c : deviceChannels)
            if (c.uid.get() == uid)
                found = device = &c;
        // The switches are stored under the uid while the slot still holds the source; addChannel
        // hands this store to initFromDevice when the source is added again.
        if (device != nullptr)
            storeCachedSwitches (*device, uid);
    }

    // An empty uid matches any unused slot in the loops above, so it is refused even when found is
    // set.
    if (found == nullptr || isEmpty (uid))
        return;

    {
        GuardScope guard (removing);
        // Read before the reset, which sets the position to -1.
        const int removedPosition = found->position.get();
        if (isMakerDevice (uid) && uid.uid.kind == consoleKind)
            if (auto* record = findRecord (uid))
                if (auto* source = consoleSource (*record, uid))
                    source->level.set (0.0f);
        found->reset();

        if (removedPosition != -1)
        {
            // Removing position 1 from 0, 1, 2, 3 turns 2 and 3 into 1 and 2. The sound-pad pair's
            // INT_MAX is not part of that run and stays.
            for (auto& c : deviceChannels)
                if (c.position.get() > removedPosition && c.position.get() != INT_MAX)
                    c.position.set (c.position.get() - 1);
            for (auto& c : virtualChannels)
                if (c.position.get() > removedPosition)
                    c.position.set (c.position.get() - 1);
        }

        // The generic channels are numbered 0 up without gaps: each one above the removed number
        // moves down, wherever it stands, so none can fall to the empty uid's number.
        if (isGeneric (uid))
            for (auto& c : deviceChannels)
                if (const auto u = c.uid.get(); isGeneric (u) && u.uid.deviceId > uid.uid.deviceId)
                    c.uid.set (genericUid (u.uid.deviceId - 1));

        assignHeadphoneIndexes();
    }

    // The announcement goes through the message queue, so listeners run after this call and its
    // guard have ended. The weak reference drops it if the session is destroyed first.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<MixoraSession> (this)] {
        if (auto* self = weak.get())
            self->channelsChanged();
    });
}

MixoraSession::AudioDeviceChannel& MixoraSession::getVisibleChannel (int n)
{
    int count = 0;
    std::vector<int> seen;
    for (auto& c : deviceChannels)
    {
        const auto u = c.uid.get();
        if (isEmpty (u) || isGeneric (u))
            continue;
        if (count == n)
            return c;
        if (! contains (seen, u.uid.deviceId))
        {
            seen.push_back (u.uid.deviceId);
            ++count;
        }
    }
    return spareDeviceChannel;
}

int MixoraSession::countConnectedDevices() const
{
    // The set keeps each device id once, so a device with two channels in use counts as one.
    std::set<int> ids;
    for (const auto& c : deviceChannels)
        if (const auto u = c.uid.get(); ! isEmpty (u) && ! isGeneric (u) && isHeadphoneKind (u.uid.kind))
            ids.insert (u.uid.deviceId);
    return static_cast<int> (ids.size());
}

MixoraSession::AudioDeviceChannel& MixoraSession::channelAtSlot (int slot)
{
    // A slot out of range gives the spare channel, so the caller always gets a valid reference and
    // what it sets there touches none of the real slots.
    return inRange (slot, 0, numDeviceChannels - 1) ? deviceChannels[static_cast<size_t> (slot)] : spareDeviceChannel;
}

MixoraSession::Channel& MixoraSession::channelForInput (int mixerChannel)
{
    // Inputs 0 to 6 are device slots and 7 to 12 virtual channels, so 9 gives virtualChannels[2].
    // An input that belongs to no channel gives the spare one.
    if (inRange (mixerChannel, 0, 6))
        return deviceChannels[static_cast<size_t> (mixerChannel)];
    if (inRange (mixerChannel, 7, 12))
        return virtualChannels[static_cast<size_t> (mixerChannel - 7)];
    if (mixerChannel == toIndex (Input::soundPads))
        return soundsChannel;
    return spareVirtualChannel;
}

// Goes through the slots in position order and numbers the devices as they first appear, so
// channels of one device share an index: device ids 4, 9, 4 get 0, 1, 0. Empty, generic and
// non-headphone channels are passed over and keep the index they have. Emptied slots share
// position -1 and so fall into one map entry.
void MixoraSession::assignHeadphoneIndexes()
{
    std::map<int, int> byPosition;   // position -> slot; a later slot with an equal position wins
    for (int i = 0; i < numDeviceChannels; ++i)
        byPosition[deviceChannels[static_cast<size_t> (i)].position.get()] = i;

    std::map<int, int> indexOfDevice;
    for (const auto& [position, slot] : byPosition)
    {
        auto& c = deviceChannels[static_cast<size_t> (slot)];
        const auto u = c.uid.get();
        if (isEmpty (u) || isGeneric (u) || ! isHeadphoneKind (u.uid.kind))
            continue;
        auto it = indexOfDevice.find (u.uid.deviceId);
        // The map's size is taken before the insertion, so the first device gets index 0.
        if (it == indexOfDevice.end())
            it = indexOfDevice.emplace (u.uid.deviceId, static_cast<int> (indexOfDevice.size())).first;
        c.headphoneIndex.set (it->second);
    }
}

bool MixoraSession::hasNoChannels() const
{
    // The sounds channel is not looked at, so a session holding nothing else still counts as
    // having no channels.
    for (const auto& c : deviceChannels)
        if (! c.uid.get().hasNoDevice())
            return false;
    for (const auto& c : virtualChannels)
        if (! c.uid.get().hasNoDevice())
            return false;
    return true;
}

SessionChannelSource::DeviceChannel MixoraSession::getDeviceChannel (int slot) const
{
    // A slot out of range gives a default-constructed description instead of the spare channel's.
    if (! inRange (slot, 0, numDeviceChannels - 1))
        return {};

    const auto& c = deviceChannels[static_cast<size_t> (slot)];
    DeviceChannel d;
    d.commsUID = c.uid.get().uid.asUint64();
    // Another maker's input keeps its uid's bitmap of 1; the channels it takes are the user's choice.
    d.inputChannelBitmap = isGeneric (c.uid.get()) ? c.nonTalmirChannelsMask.get() : c.uid.get().inputChannelBitmap;
    d.isNonTalmirDevice = c.isNonTalmirDevice.get();
    d.nonTalmirDeviceUID = c.nonTalmirDeviceUID.get();
    d.numDeviceChannels = c.numDeviceChannels.get();
    d.headphoneIndex = c.headphoneIndex.get();
    d.mixerChannel = c.mixerChannel;
    return d;
}

bool MixoraSession::hasVirtualChannel (int id) const
{
    // The id is the mixer input number from 7 to 12 that a virtual uid carries as its device id.
    for (const auto& c : virtualChannels)
        if (! c.uid.get().hasNoDevice() && c.uid.get().uid.deviceId == id)
            return true;
    return false;
}

void MixoraSession::storeCachedSwitches (const AudioDeviceChannel& c, const ChannelUID& uid)
{
    // The order compressor, gate, exciter, bass has to match CachedDevice. An earlier entry for
    // the same uid is replaced.
    cachedDevices[uid] = CachedDevice { c.compressor.get().enabled, c.noiseGate.get().enabled,
                                                c.veylaExciter.get().enabled, c.dunmor.get().enabled };
}

//==============================================================================
