#include "MixoraSession.h"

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

namespace
{
using Mix = MixTypeMixora;
using Input = MixerChannelTypeMixora;

constexpr std::int32_t consoleKind = DeviceKind::console;
constexpr std::uint32_t soundPadPair = 24;
constexpr juce::uint32 soundsColour = 0xFF9EFF00;

bool inRange (int v, int lo, int hi) noexcept { return v >= lo && v <= hi; }

/** Kinds whose headphone output and monitoring the session drives. */
bool isHeadphoneKind (int kind) noexcept { return kind == consoleKind || inRange (kind, 22, 30); }

/** The loudest a device's headphone output goes, in dB. */
float deviceCeilingDB (int kind) noexcept { return kind == consoleKind || inRange (kind, 22, 29) ? 6.0f : 0.0f; }

/** Kinds whose own mute switch follows the stream send's mute. */
bool hasMuteSwitch (int kind) noexcept { return kind == 24 || kind == 27 || kind == 29 || kind == 30; }

bool hasHighPass (int kind) noexcept { return inRange (kind, 22, 28) || kind == 30 || kind == 31; }

/** The console's channel group of an input mask, or -1. */
int consoleGroup (std::uint32_t mask) noexcept
{
    switch (mask)
    {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 24: return 3;
        case 96: return 5;
        case 384: return 6;
        default: return -1;
    }
}

bool isGeneric (const ChannelUID& u) noexcept { return u.isFixedInputUID(); }
bool isEmpty (const ChannelUID& u) noexcept { return u == ChannelUID {}; }
bool isSoundPadPair (const ChannelUID& u) noexcept { return u.uid.kind == consoleKind && u.inputChannelBitmap == soundPadPair; }
/** A maker's device: not empty, not generic, not one of the fixed kind-0 sources. */
bool isMakerDevice (const ChannelUID& u) noexcept { return u.uid.kind != 0; }

float toGain (float dB) { return std::pow (10.0f, dB / 20.0f); }

template <typename T>
void addOnce (std::vector<T>& list, const T& v)
{
    if (std::find (list.begin(), list.end(), v) == list.end())
        list.push_back (v);
}

template <typename T>
void eraseAll (std::vector<T>& list, const T& v)
{
    list.erase (std::remove (list.begin(), list.end(), v), list.end());
}

template <typename T>
bool contains (const std::vector<T>& list, const T& v)
{
    return std::find (list.begin(), list.end(), v) != list.end();
}

/** Saves a guard flag, raises it, and puts the saved value back at the end of the scope. */
struct GuardScope
{
    explicit GuardScope (bool& f) : flag (f), saved (f) { flag = true; }
    ~GuardScope() { flag = saved; }
    bool& flag;
    bool saved;
};

/** A virtual or sounds channel's entry as `addChannel` makes it: stereo, -12 dB in, every send at 0 dB
    and linked, the chat send disabled. */
SessionData::ChannelData makeEntry (const ChannelUID& uid, const juce::String& name, juce::Colour colour, int position)
{
    SessionData::ChannelData e;
    e.uid = uid;
    e.name = name.toStdString();
    e.stereo = true;
    e.resetLevels();
    e.colour = colour.getARGB();
    e.position = position;
    return e;
}

/** The source an entry names; an entry of the oldest format counted the inputs from 0. */
ChannelUID entryUid (const SessionData::ChannelData& e)
{
    auto u = e.uid;
    if (e.version == 0)
        ++u.inputChannelBitmap;
    return u;
}

//==============================================================================
// Bounds of the values a session file may bring. The file is outside input: nothing it holds is used
// as an index or reaches the mixer before it has been brought inside these.

constexpr float lowestLevelDB = -120.0f;        // the bottom of the fader law
constexpr float highestSendDB = 12.0f;          // its top
constexpr float highestDeviceInputDB = 76.0f;   // the widest input range a device slot takes
constexpr int highestPosition = 1000;
constexpr int highestHeadphoneIndex = 3;        // headphone mixes 1 to 4

struct LoadReport
{
    int mended = 0;    // values brought into range
    int skipped = 0;   // entries not applied
};

float boundLevel (float v, float lo, float hi, float fallback, LoadReport& report)
{
    if (! std::isfinite (v))
    {
        ++report.mended;
        return fallback;
    }
    if (v < lo || v > hi)
    {
        ++report.mended;
        return juce::jlimit (lo, hi, v);
    }
    return v;
}

void boundChannelEntry (SessionData::ChannelData& e, float inputLo, float inputHi, float inputFallback, LoadReport& report)
{
    e.inputLevelDB = boundLevel (e.inputLevelDB, inputLo, inputHi, inputFallback, report);
    for (auto& m : e.mixes)
        m.outputLevelDB = boundLevel (m.outputLevelDB, lowestLevelDB, highestSendDB, 0.0f, report);
    if (e.position < -1 || e.position > highestPosition)
    {
        ++report.mended;
        e.position = juce::jlimit (-1, highestPosition, e.position);
    }
}

/** Whether device slot i may hold u: the console's pairs only their own slots, any other device or
    generic input only slots 0 to 3; nothing else. */
bool fitsDeviceSlot (const ChannelUID& u, int slot)
{
    if (isEmpty (u))
        return true;
    if (u.uid.kind == consoleKind)
        switch (u.inputChannelBitmap)
        {
            case soundPadPair: return slot == 6;
            case 96: return slot == 4;
            case 384: return slot == 5;
            default: break;
        }
    if (! inRange (slot, 0, 3))
        return false;
    return isGeneric (u) || (isMakerDevice (u) && u.uid.isValid() && u.inputChannelBitmap != 0);
}

LevelSetting* monitorRecord (DeviceState& record, const ChannelUID& u)
{
    if (u.uid.kind == consoleKind)
    {
        const int g = consoleGroup (u.inputChannelBitmap);
        return g < 0 ? nullptr : &record.settings.levelSettings[static_cast<size_t> (g)];
    }
    if (u.uid.kind == DeviceKind::twoInputDevice && u.inputChannelBitmap != 1)
        return &record.levelSetting2;
    return &record.levelSetting;
}

InputEndpointState& levelRecord (DeviceState& record, const ChannelUID& u)
{
    return u.uid.kind == DeviceKind::twoInputDevice && u.inputChannelBitmap != 1 ? record.inputEndpoint2 : record.inputEndpoint;
}

ConsoleSourceSettings* consoleSource (DeviceState& record, const ChannelUID& u)
{
    const int g = consoleGroup (u.inputChannelBitmap);
    return g < 0 ? nullptr : &record.settings.sources[static_cast<size_t> (g)];
}

/** The console input's gain for its input type: the first gain for type 1, else the second (the one
    masks 2 and 4 use). */
LocalProperty<int>& consoleGain (ConsoleSourceSettings& source, int inputType)
{
    return inputType == 1 ? source.microphoneGain : source.digitalGain;
}

LocalProperty<bool>* deviceMuteSwitch (DeviceState& record, int kind)
{
    switch (kind)
    {
        case 24: return &record.pettar.inputMute;
        case 27: return &record.hadrel.inputMute;
        case 29: return &record.lornicMini.inputMute;
        case 30: return &record.zelbin.inputMute;
        default: return nullptr;
    }
}

bool ownsProcessingOnDevice (int kind, std::uint16_t product) noexcept
{
    return kind == consoleKind || kind == 30 || kind == 31 || product == 51 || product == 58 || product == 62;
}
} // namespace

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
    position.set (-1);
}

void MixoraSession::Channel::attachToMixSelector (LocalProperty<MixTypeMixora>& selector)
{
    selectorBefore = selector.before.connect ([this] (MixTypeMixora) { unbindCurrentMix(); });
    selectorChanged = selector.changed.connect ([this] (MixTypeMixora m) { bindCurrentMix (toIndex (m)); });
    unbindCurrentMix();
    bindCurrentMix (toIndex (selector.get()));
}

void MixoraSession::Channel::bindCurrentMix (int mix)
{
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
    if (! currentBound)
        return;

    auto& m = mixes[static_cast<size_t> (currentMix)];
    unbindBothWays (m.outputLevelDB, currentLevelDB);
    unbindBothWays (m.mute, currentMute);
    unbindBothWays (m.disabled, currentDisabled);
    unbindBothWays (m.link, currentLink);
    currentBound = false;
}

void MixoraSession::AudioDeviceChannel::reset()
{
    bindings.clear();
    Channel::reset();
    connected.set (false);
    waitingForDevice.set (false);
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
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounter(); };

    faderLaw = LevelScales::sessionLevelScale;
    if (s.padLookups != nullptr)
        padsBridge = std::make_unique<SmartPadsSyncTreeBridge> (*s.padLookups, smartPads, smartPads.sessionUid);
    for (auto& input : systemInputs)
        input = std::make_unique<SystemInputDevice> (s.systemInputs ? s.systemInputs
                                                                    : [] (const LocalProperty<juce::String>&, const LocalProperty<std::uint8_t>&)
                                                                          -> std::unique_ptr<SystemInputDevice::ImplBase> { return {}; });

    for (int i = 0; i < numDeviceChannels; ++i)
    {
        auto& c = deviceChannels[static_cast<size_t> (i)];
        c.attachToMixSelector (selectedMix);
        c.mixerChannel = static_cast<Input> (i);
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
            const auto& inputs = mixer->getInputs();
            if (const auto it = inputs.find (static_cast<Input> (j)); it != inputs.end() && it->second != nullptr && it->second->sendEffects != nullptr)
            {
                connections.emplace_back (it->second->sendEffects->noVoiceEffect.changed.connect ([this, j] (bool) { postHeadphoneRefresh (j); }));
                if (fadeActive != nullptr)
                    connections.emplace_back (fadeActive->changed.connect ([this, j] (bool) { postHeadphoneRefresh (j); }));
            }
        }

        connectDeviceSlot (j);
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

    connections.emplace_back (channelsChanged.connect ([this] { saveRequested(); }));
    connections.emplace_back (saveRequested.connect ([this] { writeSessionFile(); }));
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
    return inRange (u.uid.deviceId, 7, 12) && u.uid.kind == 0 && u.inputChannelBitmap == 1;
}

juce::Colour MixoraSession::chooseColour (const std::vector<juce::Colour>& used)
{
    for (auto argb : padPalette)
        if (std::find (used.begin(), used.end(), juce::Colour (argb)) == used.end())
            return juce::Colour (argb);
    return juce::Colour (0x00000000);
}

void MixoraSession::addChannel (const ChannelUID& requested)
{
    if (requested == soundsUid())
    {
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
    e.fwVersion = "0.0.0";
    const bool generic = isGeneric (requested);

    if (generic)
    {
        e.uid = genericUid (genericCount);
        e.name = juce::translate ("AUDIO_DEVICE").toStdString();
        e.isNonTalmirDevice = true;
    }
    else
    {
        const auto info = devices.getDeviceInfo (requested.uid.deviceId);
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
        e.stereo = std::popcount (requested.inputChannelBitmap) == 2;
        e.name = devices.getSourceDisplayName (requested, e.product).toStdString();
        if (info)
        {
            e.fwVersion = juce::String::formatted ("%d.%d.%d", info->firmwareVersion[0], info->firmwareVersion[1], info->firmwareVersion[2]).toStdString();
            e.sn = info->serialNumber.toStdString();
            e.numDeviceChannels = static_cast<std::uint8_t> (juce::jlimit (0, 255, devices.getInputChannelCount (requested.uid.deviceId)));
            e.numDeviceOutputChannels = static_cast<std::uint8_t> (juce::jlimit (0, 255, devices.getOutputChannelCount (requested.uid.deviceId)));
        }
    }
    e.nonTalmirChannelsMask = e.uid.inputChannelBitmap;
    // The remembered switches (an unseen source is remembered with the defaults) and the live device.
    e.initFromDevice (devices, cachedDevices);

    int slot = -1;
    if (requested.uid.kind == consoleKind && requested.inputChannelBitmap == soundPadPair)
    {
        slot = 6;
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
        if (device != nullptr)
            storeCachedSwitches (*device, uid);
    }

    if (found == nullptr || isEmpty (uid))
        return;

    {
        GuardScope guard (removing);
        const int removedPosition = found->position.get();
        if (isMakerDevice (uid) && uid.uid.kind == consoleKind)
            if (auto* record = findRecord (uid))
                if (auto* source = consoleSource (*record, uid))
                    source->level.set (0.0f);
        found->reset();

        if (removedPosition != -1)
        {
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
    std::set<int> ids;
    for (const auto& c : deviceChannels)
        if (const auto u = c.uid.get(); ! isEmpty (u) && ! isGeneric (u) && isHeadphoneKind (u.uid.kind))
            ids.insert (u.uid.deviceId);
    return static_cast<int> (ids.size());
}

MixoraSession::AudioDeviceChannel& MixoraSession::channelAtSlot (int slot)
{
    return inRange (slot, 0, numDeviceChannels - 1) ? deviceChannels[static_cast<size_t> (slot)] : spareDeviceChannel;
}

MixoraSession::Channel& MixoraSession::channelForInput (int mixerChannel)
{
    if (inRange (mixerChannel, 0, 6))
        return deviceChannels[static_cast<size_t> (mixerChannel)];
    if (inRange (mixerChannel, 7, 12))
        return virtualChannels[static_cast<size_t> (mixerChannel - 7)];
    if (mixerChannel == toIndex (Input::soundPads))
        return soundsChannel;
    return spareVirtualChannel;
}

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
        if (it == indexOfDevice.end())
            it = indexOfDevice.emplace (u.uid.deviceId, static_cast<int> (indexOfDevice.size())).first;
        c.headphoneIndex.set (it->second);
    }
}

bool MixoraSession::hasNoChannels() const
{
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
    if (! inRange (slot, 0, numDeviceChannels - 1))
        return {};

    const auto& c = deviceChannels[static_cast<size_t> (slot)];
    DeviceChannel d;
    d.commsUID = c.uid.get().uid.asUint64();
    d.inputChannelBitmap = c.uid.get().inputChannelBitmap;
    d.isNonTalmirDevice = c.isNonTalmirDevice.get();
    d.nonTalmirDeviceUID = c.nonTalmirDeviceUID.get();
    d.numDeviceChannels = c.numDeviceChannels.get();
    d.headphoneIndex = c.headphoneIndex.get();
    d.mixerChannel = c.mixerChannel;
    return d;
}

bool MixoraSession::hasVirtualChannel (int id) const
{
    for (const auto& c : virtualChannels)
        if (! c.uid.get().hasNoDevice() && c.uid.get().uid.deviceId == id)
            return true;
    return false;
}

void MixoraSession::storeCachedSwitches (const AudioDeviceChannel& c, const ChannelUID& uid)
{
    cachedDevices[uid] = CachedDevice { c.compressor.get().enabled, c.noiseGate.get().enabled,
                                                c.veylaExciter.get().enabled, c.dunmor.get().enabled };
}

//==============================================================================
// Entries of the session file and the channels they describe.

void MixoraSession::applyChannelEntry (Channel& c, const SessionData::ChannelData& e)
{
    c.position.set (e.position);
    c.uid.value = entryUid (e);
    c.name.set (juce::String::fromUTF8 (e.name.c_str()));
    c.stereo.set (e.stereo);
    c.inputLevelDB.set (e.inputLevelDB);
    c.solo.set (e.solo);
    c.colour.set (juce::Colour (e.colour));
    // The current-mix view is bound both ways to the send of the selected mix, so it follows.
    for (size_t k = 0; k < numMixes; ++k)
    {
        auto& m = c.mixes[k];
        m.outputLevelDB.set (e.mixes[k].outputLevelDB);
        m.mute.set (e.mixes[k].mute);
        m.disabled.set (e.mixes[k].disabled);
        m.link.set (e.mixes[k].link);
    }
    // The uid is announced once, so that its reactions see the finished channel.
    c.uid.notify();
}

void MixoraSession::applyDeviceEntry (AudioDeviceChannel& c, const SessionData::AudioDeviceChannelData& e)
{
    {
        GuardScope guard (applyingEntry);
        applyDeviceFields (c, e);
    }
    applyChannelEntry (c, e);
}

void MixoraSession::applyDeviceFields (AudioDeviceChannel& c, const SessionData::AudioDeviceChannelData& e)
{
    c.product.set (e.product);
    c.fwVersion.set (juce::String::fromUTF8 (e.fwVersion.c_str()));
    c.sn.set (juce::String::fromUTF8 (e.sn.c_str()));
    c.compressor.set (e.compressor);
    c.noiseGate.set (e.noiseGate);
    c.veylaExciter.set (e.veylaExciter);
    c.dunmor.set (e.dunmor);
    c.pad.set (e.pad);
    c.hpf.set (static_cast<HighPassFiltrable> (e.hpf));
    c.hfBoost.set (e.hfBoost);
    c.gainAssist.set (static_cast<WirelessDeviceTypes::GainAssistMode> (e.gainAssist));
    c.noiseReduction.set (static_cast<WirelessDeviceTypes::NoiseReductionMode> (e.noiseReduction));
    c.isNonTalmirDevice.set (e.isNonTalmirDevice);
    c.nonTalmirDeviceUID.set (juce::String::fromUTF8 (e.nonTalmirDeviceUID.c_str()));
    c.nonTalmirDeviceName.set (juce::String::fromUTF8 (e.nonTalmirDeviceName.c_str()));
    c.numDeviceChannels.set (e.numDeviceChannels);
    c.numDeviceOutputChannels.set (e.numDeviceOutputChannels);
    c.nonTalmirChannelsMask.set (entryUid (e).inputChannelBitmap);
    c.headphoneIndex.set (e.headphoneIndex);
}

void MixoraSession::fillChannelEntry (const Channel& c, SessionData::ChannelData& e)
{
    e.version = SessionData::ChannelData::currentVersion;
    e.position = c.position.get();
    e.uid = c.uid.get();
    e.name = c.name.get().toStdString();
    e.stereo = c.stereo.get();
    e.inputLevelDB = c.inputLevelDB.get();
    e.solo = c.solo.get();
    e.colour = c.colour.get().getARGB();
    for (size_t k = 0; k < numMixes; ++k)
    {
        const auto& m = c.mixes[k];
        e.mixes[k] = { m.outputLevelDB.get(), m.mute.get(), m.disabled.get(), m.link.get() };
    }
}

void MixoraSession::fillDeviceEntry (const AudioDeviceChannel& c, SessionData::AudioDeviceChannelData& e)
{
    fillChannelEntry (c, e);
    e.product = c.product.get();
    e.fwVersion = c.fwVersion.get().toStdString();
    e.sn = c.sn.get().toStdString();
    e.compressor = c.compressor.get();
    e.noiseGate = c.noiseGate.get();
    e.veylaExciter = c.veylaExciter.get();
    e.dunmor = c.dunmor.get();
    e.pad = c.pad.get();
    e.hpf = static_cast<std::uint8_t> (static_cast<std::int32_t> (c.hpf.get()));
    e.hfBoost = c.hfBoost.get();
    e.gainAssist = static_cast<std::uint8_t> (static_cast<int> (c.gainAssist.get()));
    e.noiseReduction = static_cast<std::uint8_t> (static_cast<std::int32_t> (c.noiseReduction.get()));
    e.isNonTalmirDevice = c.isNonTalmirDevice.get();
    e.nonTalmirDeviceUID = c.nonTalmirDeviceUID.get().toStdString();
    e.nonTalmirDeviceName = c.nonTalmirDeviceName.get().toStdString();
    e.numDeviceChannels = static_cast<std::uint8_t> (juce::jlimit (0, 255, c.numDeviceChannels.get()));
    e.numDeviceOutputChannels = static_cast<std::uint8_t> (juce::jlimit (0, 255, c.numDeviceOutputChannels.get()));
    e.nonTalmirChannelsMask = c.uid.get().inputChannelBitmap;
    e.headphoneIndex = c.headphoneIndex.get();
}

void MixoraSession::saveTo (SessionData& data) const
{
    data.audioDevices.clear();
    for (const auto& c : deviceChannels)
    {
        auto& e = data.audioDevices.emplace_back();
        // The console's sound-pad pair is not kept: the pads' rule places it again after a load.
        if (! isSoundPadPair (c.uid.get()))
            fillDeviceEntry (c, e);
    }

    data.virtualDevices.clear();
    for (const auto& c : virtualChannels)
        fillChannelEntry (c, data.virtualDevices.emplace_back());

    fillChannelEntry (soundsChannel, data.sounds);
    data.numTotalRecordings = static_cast<std::uint32_t> (std::max (0, numTotalRecordings.get()));
    data.headphoneMute = headphoneMute.get();
    data.monitorMute = monitorMute.get();
    data.cachedDevices = cachedDevices;
}

namespace
{
/** Brings what a session file holds inside the session's bounds: levels into range, each entry into a
    slot that takes its source, each source once; what cannot be kept becomes a free entry. */
LoadReport boundSessionData (SessionData& d)
{
    LoadReport report;
    if (d.audioDevices.size() > MixoraSession::numDeviceChannels)
    {
        report.skipped += static_cast<int> (d.audioDevices.size()) - MixoraSession::numDeviceChannels;
        d.audioDevices.resize (MixoraSession::numDeviceChannels);
    }
    if (d.virtualDevices.size() > MixoraSession::numVirtualChannels)
    {
        report.skipped += static_cast<int> (d.virtualDevices.size()) - MixoraSession::numVirtualChannels;
        d.virtualDevices.resize (MixoraSession::numVirtualChannels);
    }

    std::vector<ChannelUID> seen;
    for (size_t i = 0; i < d.audioDevices.size(); ++i)
    {
        auto& e = d.audioDevices[i];
        const auto u = entryUid (e);
        if (! fitsDeviceSlot (u, static_cast<int> (i)) || (! isEmpty (u) && contains (seen, u)))
        {
            ++report.skipped;
            e = {};
            continue;
        }
        if (! isEmpty (u))
            seen.push_back (u);

        boundChannelEntry (e, lowestLevelDB, highestDeviceInputDB, 0.0f, report);
        if (isSoundPadPair (u))
            e.position = INT_MAX;   // the sound-pad pair stands after every strip
        if (e.headphoneIndex < -1 || e.headphoneIndex > highestHeadphoneIndex)
        {
            ++report.mended;
            e.headphoneIndex = -1;
        }
    }

    for (size_t j = 0; j < d.virtualDevices.size(); ++j)
    {
        auto& e = d.virtualDevices[j];
        const auto u = entryUid (e);
        if (! isEmpty (u) && u != MixoraSession::virtualUid (7 + static_cast<int> (j)))
        {
            ++report.skipped;
            e = {};
            continue;
        }
        boundChannelEntry (e, -24.0f, 0.0f, -12.0f, report);
    }

    if (const auto u = entryUid (d.sounds); ! isEmpty (u) && u != MixoraSession::soundsUid())
    {
        ++report.skipped;
        d.sounds.uid = {};
        d.sounds.version = SessionData::ChannelData::currentVersion;
    }
    boundChannelEntry (d.sounds, lowestLevelDB, highestDeviceInputDB, 0.0f, report);

    if (d.numTotalRecordings > static_cast<std::uint32_t> (INT_MAX))
    {
        ++report.mended;
        d.numTotalRecordings = static_cast<std::uint32_t> (INT_MAX);
    }
    return report;
}
} // namespace

void MixoraSession::loadFrom (const SessionData& loaded, bool replaceCache)
{
    auto data = loaded;
    if (const auto report = boundSessionData (data); report.mended != 0 || report.skipped != 0)
        juce::Logger::writeToLog ("Session: " + juce::String (report.mended) + " values out of range were limited and "
                                  + juce::String (report.skipped) + " entries that fit no channel were left out");

    {
        GuardScope guard (bulkUpdate);
        for (size_t i = 0; i < numDeviceChannels; ++i)
        {
            auto& c = deviceChannels[i];
            if (! replaceCache && ! isEmpty (c.uid.get()))
            {
                const auto u = c.uid.get();
                const bool kept = std::any_of (data.audioDevices.begin(), data.audioDevices.end(),
                                               [&u] (const auto& e) { return entryUid (e) == u; });
                if (! kept)
                    storeCachedSwitches (c, u);
            }
            if (i >= data.audioDevices.size())
                continue;
            const auto& e = data.audioDevices[i];
            if (replaceCache && isSoundPadPair (entryUid (e)))
                continue;
            applyDeviceEntry (c, e);
        }

        for (size_t j = 0; j < data.virtualDevices.size(); ++j)
            applyChannelEntry (virtualChannels[j], data.virtualDevices[j]);

        applyChannelEntry (soundsChannel, data.sounds);

        numTotalRecordings.set (static_cast<int> (data.numTotalRecordings));
        headphoneMute.set (data.headphoneMute);
        monitorMute.set (data.monitorMute);
        if (replaceCache)
            cachedDevices = data.cachedDevices;
    }

    // Every slot is bound to its source in one pass, and the mixer rules run.
    for (auto& c : deviceChannels)
        c.uid.notify();
}

void MixoraSession::createDefaultSession()
{
    {
        GuardScope guard (bulkUpdate);
        int added = 0;
        for (const auto& source : devices.listAvailableSources())
        {
            const bool consolePair = source.uid.kind == consoleKind && (source.inputChannelBitmap == 96 || source.inputChannelBitmap == 384);
            if (added < 3 || consolePair)
            {
                addChannel (source);
                ++added;
            }
        }
        for (int id = 7; id <= 10; ++id)
            addChannel (virtualUid (id));
    }
    channelsChanged();
}

void MixoraSession::setSessionFile (juce::File file)
{
    sessionFile = std::move (file);
}

bool MixoraSession::writeSessionFile()
{
    // A listen mix of a second to fourth device that is no longer there falls back to the first's.
    for (auto* mix : { &selectedMix, &listenMix, &monitorMix })
        if (const int v = toIndex (mix->get()); inRange (v, 2, 4) && isEmpty (getVisibleChannel (v - 1).uid.get()))
            mix->set (Mix::headphone1);

    if (sessionFile == juce::File())
        return false;

    SessionData data;
    saveTo (data);
    if (saveSessionData (data, sessionFile.getFullPathName().toStdString()))
        return true;
    juce::Logger::writeToLog ("The session file could not be written: " + sessionFile.getFullPathName());
    return false;
}

//==============================================================================
// Wiring of a device slot's own values.

void MixoraSession::connectMixReactions (Channel& c, int input)
{
    for (int k = 0; k < numMixes; ++k)
    {
        auto& m = c.mixes[static_cast<size_t> (k)];
        connections.emplace_back (m.outputLevelDB.changed.connect ([this, input, k] (float v) { applyMixLevel (v, input, k); }));
        connections.emplace_back (m.mute.changed.connect ([this, input, k] (bool) { applyMixMute (input, k); }));
        connections.emplace_back (m.disabled.changed.connect ([this, input, k] (bool) { applyMixMute (input, k); }));
        connections.emplace_back (m.link.changed.connect ([this, input, k] (bool v) { applyMixLink (v, input, k); }));
    }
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
        const auto u = deviceChannels[static_cast<size_t> (s)].uid.get();
        if (bulkUpdate || applyingEntry || isSoundPadPair (u) || ! (u.uid.kind == consoleKind || inRange (u.uid.kind, 22, 31)))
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
    const float x = juce::jlimit (-60.0f, 6.0f, levelDB);
    if (mixer != nullptr)
        if (auto* bus = mixer->getMix (static_cast<Mix> (mix)))
            if (auto* strip = bus->getStrip (static_cast<Input> (input)))
                strip->level.set (toGain (x));

    if (inRange (input, 0, 6) && isListenPath (input, mix))
        syncDeviceLevel (input, x, mix);
}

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
    return h == 0 ? mix == listenMixForIndexZero() : mix == h + 1;
}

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
    const int percent = m.mute.get() || m.disabled.get()
                            ? 0
                            : juce::roundToInt ((juce::jlimit (-60.0f, top, levelDB) + 60.0f) / (top + 60.0f) * 100.0f);
    monitor->level.assign (static_cast<std::uint8_t> (percent));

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
        const auto& d = deviceChannels[static_cast<size_t> (input)];
        muted = muted || ! d.connected.get() || d.updateAvailable.get();
    }

    if (mixer != nullptr)
        if (auto* bus = mixer->getMix (static_cast<Mix> (mix)))
            if (auto* strip = bus->getStrip (static_cast<Input> (input)))
                strip->mute.set (muted);

    if (mix == listenMixForIndexZero())
        refreshHeadphoneMix (0);
    if (inRange (mix, 1, 4))
        refreshHeadphoneMix (mix - 1);

    if (inRange (input, 0, 6))
    {
        const auto u = deviceChannels[static_cast<size_t> (input)].uid.get();
        if (hasMuteSwitch (u.uid.kind))
            if (auto* record = findRecord (u))
                if (auto* sw = deviceMuteSwitch (*record, u.uid.kind))
                    sw->set (c.mixes[0].mute.get());
    }
}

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
        m.mute.set (m.disabled.get());
    }
}

void MixoraSession::propagateStreamLevel (float newLevelDB, int input)
{
    if (bulkUpdate || binding || input == toIndex (Input::sounds))
        return;
    auto& c = channelForInput (input);
    const float delta = faderLaw.map (newLevelDB) - faderLaw.map (c.mixes[0].outputLevelDB.get());
    for (size_t k = 1; k < numMixes; ++k)
    {
        auto& m = c.mixes[k];
        if (! m.link.get())
            continue;
        // Past either end of the fader law the inverse lookup answers its top, +12 dB: the travel is
        // kept on the law.
        const float position = juce::jlimit (-1.0f, 2.0f, faderLaw.map (m.outputLevelDB.get()) + delta);
        m.outputLevelDB.set (interpolatePiecewiseLinear (faderLaw, position));
    }
}

void MixoraSession::propagateStreamMute (bool newMute, int input)
{
    if (bulkUpdate || binding)
        return;
    auto& c = channelForInput (input);
    for (size_t k = 1; k < numMixes; ++k)
        if (c.mixes[k].link.get())
            c.mixes[k].mute.set (newMute);
}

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
                const int type = u.inputChannelBitmap == 1 ? source->microphoneType.get() : 0;
                consoleGain (*source, type).set (static_cast<int> (std::trunc (levelDB)));
            }
        return;
    }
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
    const int input = 7 + index;
    auto& c = virtualChannels[static_cast<size_t> (index)];
    applyMixes (c, input);
    applyInputLevel (c.inputLevelDB.get(), input);
    applySolo (c.solo.get(), input);
}

void MixoraSession::onStreamListenChanging (MixerChannelTypeMixora input, bool listen)
{
    bool any = listen;
    if (mixer != nullptr)
        for (const auto& [type, strip] : mixer->getStreamMix().strips)
            if (type != input && strip != nullptr && strip->listen.get())
                any = true;
    anySolo.set (any);
    refreshMainMonitoring();
}

void MixoraSession::refreshHeadphoneMonitoring()
{
    std::set<int> indexes;
    for (const auto& c : deviceChannels)
        if (c.headphoneIndex.get() != -1)
            indexes.insert (c.headphoneIndex.get());
    for (int h : indexes)
        refreshHeadphoneMix (h);
}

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
        const bool switchMute = withSwitch && hasMuteSwitch (c.uid.get().uid.kind) && m.mute.get();
        const bool direct = switchMute || (live && ! m.mute.get() && ! m.disabled.get() && isInputActive (s));
        applyDeviceMonitor (s, mix, direct);
        setDirectMonitor (s, direct);
    };

    decide (slot, true);
    const auto u = deviceChannels[static_cast<size_t> (slot)].uid.get();
    if (u.uid.kind == DeviceKind::twoInputDevice || u.uid.kind == consoleKind)
        for (int i = 0; i < numDeviceChannels; ++i)
            if (i != slot && deviceChannels[static_cast<size_t> (i)].uid.get().uid == u.uid)
                decide (i, false);
}

bool MixoraSession::isEligibleForMonitoring (int slot, int mix) const
{
    if (uiMode.get() != UIMode::liveMixer)
        return false;
    const auto& c = deviceChannels[static_cast<size_t> (slot)];
    if (c.connected.get() && c.solo.get())
        return true;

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
    if (! isListenPath (slot, mix))
        return;
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    const auto u = c.uid.get();
    auto* record = findRecord (u);
    auto* monitor = record != nullptr ? monitorRecord (*record, u) : nullptr;
    if (monitor == nullptr)
        return;

    monitor->enabled.assign (on);
    if (on)
        applyMixLevel (c.mixes[static_cast<size_t> (mix)].outputLevelDB.get(), slot, mix);
    else if (u.uid.kind == consoleKind)
        if (auto* source = consoleSource (*record, u))
            source->level.set (0.0f);
}

void MixoraSession::postHeadphoneRefresh (int slot)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<MixoraSession> (this), slot] {
        if (auto* self = weak.get())
            if (const int h = self->deviceChannels[static_cast<size_t> (slot)].headphoneIndex.get(); h != -1)
                self->refreshHeadphoneMix (h);
    });
}

//==============================================================================
// Binding.

bool MixoraSession::isBlocked (const ChannelUID& u)
{
    return isMakerDevice (u) && devices.needsFirmwareUpdate (u.uid);
}

void MixoraSession::detachSystemInput (int slot)
{
    systemInputs[static_cast<size_t> (slot)]->deviceName.set ({});
}

void MixoraSession::bindChannel (const ChannelUID& uid, int slot)
{
    if (! inRange (slot, 0, 6))
        return;

    GuardScope guard (binding);
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    c.bindings.clear();
    consoleGainConnections[static_cast<size_t> (slot)].disconnect();
    detachSystemInput (slot);
    auto& sid = *systemInputs[static_cast<size_t> (slot)];

    if (isGeneric (uid))
    {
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
        const bool blocked = isBlocked (uid);
        auto* record = isEmpty (uid) ? nullptr : findRecord (uid);
        if (record == nullptr || blocked)
        {
            c.connected.set (false);
            c.updateAvailable.set (blocked);
            refreshHeadphoneMonitoring();
            for (int k = 0; k < numMixes; ++k)
                applyMixMute (slot, k);
            return;
        }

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
        c.stereo.set (std::popcount (mask) == 2);
        c.numDeviceChannels.set (devices.getInputChannelCount (id));
        c.numDeviceOutputChannels.set (devices.getOutputChannelCount (id));

        auto& level = levelRecord (*record, uid);
        updateInputLevelRange (level.available.get(), slot);

        auto* source = kind == consoleKind ? consoleSource (*record, uid) : nullptr;
        if (source != nullptr && mask == 1)
        {
            c.bindings.emplace_back (source->microphoneType.changed.connect ([this, slot] (int t) { bindConsoleInputGain (t, slot); }));
            bindConsoleInputGain (source->microphoneType.get(), slot);
        }
        else if (source != nullptr && mask == 2)
        {
            bindConsoleInputGain (0, slot);
        }
        else if (source != nullptr && mask == 4)
        {
            c.bindings.emplace_back (source->digitalGain.changed.connect ([this, slot] (int v) { setChannelInputLevel (static_cast<float> (v), slot); }));
        }
        else if (kind != consoleKind)
        {
            c.bindings.emplace_back (level.level.changed.connect ([this, slot] (float v) { setChannelInputLevel (v, slot); }));
            c.bindings.emplace_back (level.available.changed.connect ([this, slot] (bool v) { updateInputLevelRange (v, slot); }));
        }

        if (c.product.get() == 53)
        {
            c.bindings.emplace_back (record->levelSetting.level.changed.connect ([this, slot] (std::uint8_t v) { applyHeadphoneVolume (v, slot); }));
            onHeadphoneIndexChanged (slot);
        }

        if ((kind == consoleKind || inRange (kind, 22, 31)) && slot != 6)
            if (auto* processing = getProcessingRecord (uid))
            {
                const int generation = devices.getProcessingGeneration (id);
                if (ownsProcessingOnDevice (kind, c.product.get()))
                {
                    const bool keepEnabled = kind != consoleKind;
                    auto take = [keepEnabled] (auto& channelBlock, const auto& deviceValue) {
                        auto v = deviceValue;
                        if (keepEnabled)
                            v.enabled = channelBlock.get().enabled;
                        channelBlock.set (v);
                    };
                    auto compressor = processing->compressor.get();
                    compressor.generation = generation;
                    take (c.compressor, compressor);
                    take (c.noiseGate, processing->noiseGate.get());
                    take (c.veylaExciter, processing->veylaExciter.get());
                    take (c.dunmor, processing->dunmor.get());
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

        if (kind == 23 || kind == 28)
        {
            setDevicePad (uid, c.pad.get());
            if (c.product.get() == 26)
                c.bindings.emplace_back (record->quarn.pad.changed.connect ([this, slot] (bool v) { mirrorDevicePad (v, slot); }));
        }

        if (hasHighPass (kind))
        {
            setDeviceHighPass (c.hpf.get(), slot);
            auto& filter = kind == DeviceKind::twoInputDevice && mask == 2 ? record->highPass2 : record->highPass;
            c.bindings.emplace_back (filter.changed.connect ([this, slot] (HighPassFiltrable v) { mirrorDeviceHighPass (v, slot); }));
        }

        if (kind == 23 || kind == 26 || kind == 28)
        {
            setDeviceHfBoost (uid, c.hfBoost.get());
            const auto product = c.product.get();
            auto* boost = product == 28 ? &record->sobrin.hfBoost : product == 26 ? &record->quarn.hfBoost
                                                                 : product == 58 ? &record->nimsel.hfBoost
                                                                                 : nullptr;
            if (boost != nullptr)
                c.bindings.emplace_back (boost->changed.connect ([this, slot] (bool v) { mirrorDeviceHfBoost (v, slot); }));
        }

        if (hasMuteSwitch (kind))
            if (auto* sw = deviceMuteSwitch (*record, kind))
                c.bindings.emplace_back (sw->changed.connect ([&c] (bool v) { c.mixes[0].mute.set (v); }));

        if (kind == consoleKind)
        {
            auto& flag = record->settings.presenterMode;
            auto apply = [&c, mask] (bool v) { c.consoleInputFlag.set (v && (mask == 1 || mask == 2 || mask == 4)); };
            c.bindings.emplace_back (flag.changed.connect (apply));
            apply (flag.get());
        }

        for (const auto& active : devices.getActiveDeviceUids())
            if (active.kind == consoleKind)
                if (auto* console = devices.findDeviceState (active))
                    console->console.syncEnabled.set (active == uid.uid);

        const auto product = c.product.get();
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

    applyMixes (c, slot);
    applyInputLevel (c.inputLevelDB.get(), slot);
    applySolo (c.solo.get(), slot);
}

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

void MixoraSession::setChannelInputLevel (float levelDB, int slot)
{
    if (! binding)
        deviceChannels[static_cast<size_t> (slot)].inputLevelDB.set (levelDB);
}

void MixoraSession::bindConsoleInputGain (int inputType, int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    auto* record = findRecord (c.uid.get());
    auto* source = record != nullptr ? consoleSource (*record, c.uid.get()) : nullptr;
    if (source == nullptr)
        return;

    auto& gain = consoleGain (*source, inputType);
    consoleGainConnections[static_cast<size_t> (slot)] =
        gain.changed.connect ([this, slot] (int v) { setChannelInputLevel (static_cast<float> (v), slot); });
    c.inputLevelDB.set (static_cast<float> (gain.get()));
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
                    const bool defaultName = c.name.get() == devices.getSourceDisplayName (u, c.product.get());
                    c.product.set (txProduct);
                    if (defaultName)
                        c.name.set (devices.getSourceDisplayName (u, txProduct));
                }
    }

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
    c.mixes[static_cast<size_t> (h + 1)].outputLevelDB.set ((top + 60.0f) * static_cast<float> (volume) / 100.0f - 60.0f);
}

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
    if (! hasHighPass (u.uid.kind))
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
    if (binding || padGuard)
        return;
    GuardScope guard (padGuard);
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    if (const int kind = c.uid.get().uid.kind; kind == 23 || kind == 28)
        c.pad.set (value);
}

void MixoraSession::mirrorDeviceHfBoost (bool value, int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    if (const int kind = c.uid.get().uid.kind; kind == 23 || kind == 26 || kind == 28)
        c.hfBoost.set (value);
}

void MixoraSession::mirrorDeviceHighPass (HighPassFiltrable value, int slot)
{
    auto& c = deviceChannels[static_cast<size_t> (slot)];
    if (hasHighPass (c.uid.get().uid.kind))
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
        pendingStart = nowMs();
        startTimer (pendingIntervalMs);
    }
    refreshConsolePresence();
}

void MixoraSession::refreshConsolePresence()
{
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

bool MixoraSession::processPending()
{
    GuardScope guard (processingPending);
    auto slotOf = [this] (const ChannelUID& u) {
        for (int i = 0; i < numDeviceChannels; ++i)
            if (deviceChannels[static_cast<size_t> (i)].uid.get() == u)
                return i;
        return -1;
    };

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
    const std::uint32_t elapsed = nowMs() - pendingStart;
    const bool done = processPending();
    if (! done && elapsed <= pendingLimitMs)
        return;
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
    if (isSuspended)
        return;
    if (! bulkUpdate)
        for (int i = 0; i < numDeviceChannels; ++i)
            if (const auto u = deviceChannels[static_cast<size_t> (i)].uid.get(); ! isEmpty (u))
                bindChannel (u, i);
    onUIModeChanged (uiMode.get());
}
