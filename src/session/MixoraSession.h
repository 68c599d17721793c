#pragma once

#include "CachedDevice.h"
#include "ChannelUID.h"
#include "SessionData.h"
#include "SessionDeviceAccess.h"
#include "SessionMixer.h"
#include "SmartPadsSyncTreeBridge.h"

#include <devices/HighPassFiltrable.h>
#include <devices/records/OstrelFxSettings.h>
#include <devices/records/WirelessDeviceTypes.h>
#include <engine/SessionChannelSource.h>
#include <engine/SystemInputDevice.h>
#include <engine/UIMode.h>
#include <sync/PiecewiseLinearMap.h>
#include <sync/Property_Base.h>

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class MixoraSmartPads;

/** The mixer session: which source feeds which input of the mixer, each channel's input level, its
    sends to the nine mixes, mutes, solo and colour, and how each device channel follows its device as
    it arrives, gets ready, leaves or needs an update. Every level, mute, link and solo reaches the
    mixer, the devices' headphone levels and their direct monitoring. Message thread only; the 50 ms
    timer retries binding while devices are awaited (at most 15 s). */
class MixoraSession : public SessionChannelSource, private juce::Timer
{
public:
    using UID = BaseSessionInfo::UID;
    using VoidSignal = sigslot::signal_base<sigslot::detail::null_mutex>;

    static constexpr int numDeviceChannels = 7;
    static constexpr int numVirtualChannels = 6;
    static constexpr int numMixes = 9;
    static constexpr int pendingIntervalMs = 50;
    static constexpr std::uint32_t pendingLimitMs = 15000;   // given up once more than this has passed

    /** One send of a channel into one mix. */
    struct ChannelMix
    {
        LocalProperty<float> outputLevelDB { 0.0f };
        LocalProperty<bool> mute { false };
        LocalProperty<bool> disabled { false };
        LocalProperty<bool> link { true };
    };

    /** The common part of every channel; also the virtual and sounds channels. */
    class Channel
    {
    public:
        Channel() = default;
        virtual ~Channel();

        /** Back to the empty state, each value through its compared setter; the sends, the current-mix
            view, the mixer input and the level range keep their values. */
        virtual void reset();

        /** Follows selector: the current-mix view is bound both ways to the send it names. */
        void attachToMixSelector (LocalProperty<MixTypeMixora>& selector);
        void bindCurrentMix (int mix);
        void unbindCurrentMix();

        LocalProperty<ChannelUID> uid;
        LocalProperty<juce::String> name;
        LocalProperty<bool> stereo { false };
        LocalProperty<float> inputLevelDB { 0.0f };
        LocalProperty<bool> solo { false };
        LocalProperty<juce::Colour> colour { juce::Colour (0x00000000) };
        LocalProperty<int> position { -1 };        // order in the mixer view; -1 not shown
        std::array<ChannelMix, numMixes> mixes;     // by MixTypeMixora
        LocalProperty<float> currentLevelDB { 0.0f };   // the view of the send at currentMix
        LocalProperty<bool> currentMute { false };
        LocalProperty<bool> currentDisabled { false };
        LocalProperty<bool> currentLink { true };
        int currentMix = 0;
        MixerChannelTypeMixora mixerChannel = MixerChannelTypeMixora::stream;   // stream (13): no input
        float inputLevelMinDB = 0.0f;
        float inputLevelMaxDB = 0.0f;

    private:
        sigslot::scoped_connection selectorBefore, selectorChanged;
        bool currentBound = false;

        JUCE_DECLARE_NON_COPYABLE (Channel)
    };

    class VirtualChannel : public Channel {};
    class SoundsChannel : public Channel {};

    /** A channel of one of the seven device slots: a maker's device or another maker's audio input. */
    class AudioDeviceChannel : public Channel
    {
    public:
        void reset() override;

        Property_Base<std::recursive_mutex, bool> connected { false };   // bound to a present device
        LocalProperty<bool> waitingForDevice { false };                  // the device is awaited
        LocalProperty<std::uint16_t> product { 0 };
        LocalProperty<juce::String> fwVersion;
        LocalProperty<juce::String> sn;
        LocalProperty<CompressorParams> compressor;
        LocalProperty<NoiseGateParams> noiseGate;
        LocalProperty<VeylaExciterParams> veylaExciter;
        LocalProperty<DunmorParams> dunmor;
        VoidSignal deviceLabelClicked;
        LocalProperty<bool> pad { false };
        LocalProperty<HighPassFiltrable> hpf {};
        LocalProperty<bool> hfBoost { false };
        LocalProperty<WirelessDeviceTypes::GainAssistMode> gainAssist { WirelessDeviceTypes::GainAssistMode { 2 } };
        LocalProperty<WirelessDeviceTypes::NoiseReductionMode> noiseReduction {};   // not saved
        LocalProperty<bool> onBoardProcessing { false };
        LocalProperty<bool> isNonTalmirDevice { false };
        LocalProperty<juce::String> nonTalmirDeviceUID;   // the other maker's endpoint key
        LocalProperty<juce::String> nonTalmirDeviceName;
        LocalProperty<int> numDeviceChannels { 0 };       // the source's capture channels
        LocalProperty<int> numDeviceOutputChannels { 0 };
        /** Which of the source's capture channels feed the mixer (bit i: channel i + 1): for another
            maker's input the user's choice, 0 while none is made; else the uid's input bitmap. */
        LocalProperty<std::uint32_t> nonTalmirChannelsMask { 0 };
        LocalProperty<int> headphoneIndex { -1 };         // headphone mix 0 to 3 the device plays; -1 none
        LocalProperty<bool> updateAvailable { false };    // needs a firmware update: not bound, muted
        LocalProperty<bool> consoleInputFlag { false };
        LocalProperty<bool> alert { false };              // the strip shows its alert badge and a red fader thumb

        /** The connections of the present binding; replaced by each binding. */
        std::vector<sigslot::scoped_connection> bindings;
    };

    /** What the session is built with; everything referred to must outlive it. */
    struct Services
    {
        SessionDeviceAccess& devices;
        SessionMixer* mixer = nullptr;                 // null: no mixer is driven
        MixoraSmartPads& smartPads;
        LocalProperty<UIMode>& uiMode;
        LocalProperty<bool>& suspended;                // the application's suspended state
        LocalProperty<bool>* fadeActive = nullptr;     // the mixer pads' fade is running
        SystemInputDevice::ImplFactory systemInputs;   // the other makers' inputs of the seven slots
        std::function<std::uint32_t()> steadyClockMs;  // a millisecond tick; null: JUCE's counter
        /** What the console's pad bridge asks of the device session; null: no bridge is made. */
        SmartPadsSyncTreeBridge::DeviceLookups* padLookups = nullptr;
    };

    explicit MixoraSession (Services services);
    ~MixoraSession() override;

    //==============================================================================
    /** The fixed uids. */
    static ChannelUID emptyUid() noexcept { return {}; }
    static ChannelUID soundsUid() noexcept { return { { 16, 0 }, 1 }; }
    static ChannelUID genericUid (int n) noexcept { return { { n, 0 }, 1 }; }
    static ChannelUID virtualUid (int id) noexcept { return { { id, 0 }, 1 }; }
    static bool isVirtualUid (const ChannelUID& u) noexcept;
    /** The twelve-colour palette's pick for a new channel: the first colour no used one has. */
    static juce::Colour chooseColour (const std::vector<juce::Colour>& used);

    /** Assigns a source to a channel. */
    void addChannel (const ChannelUID& uid);
    /** Frees the channel that holds uid; nothing when none does. */
    void removeChannel (const ChannelUID& uid);
    /** The device channel of the n-th distinct device; the spare device channel when there is none. */
    AudioDeviceChannel& getVisibleChannel (int n);
    /** Distinct maker devices of kinds 1 and 22 to 30 in the slots. */
    int countConnectedDevices() const;
    /** Slot 0 to 6, else the spare device channel. */
    AudioDeviceChannel& channelAtSlot (int slot);
    /** 0 to 6 the slots, 7 to 12 the virtual channels, 16 the sounds channel, else the spare virtual one. */
    Channel& channelForInput (int mixerChannel);
    /** Gives each distinct device, by strip position, the next headphone index. */
    void assignHeadphoneIndexes();

    /** Compares the slots with the active devices and fills the pending lists. */
    void reconcileDevices();
    /** Works the pending lists off; true when both are empty. */
    bool processPending();
    /** Rechecks each slot's firmware; a changed flag binds the slot again. */
    void updateFirmwareFlags();
    /** Binds slot (0 to 6) to uid: online state, level range and the device links. */
    void bindChannel (const ChannelUID& uid, int slot);

    /** Fills data in place: the seven device slots (free ones and the console's sound-pad pair as
        free entries), the six virtual channels, the sounds channel, the session values and the cache. */
    void saveTo (SessionData& data) const;
    /** Applies data, each slot bound to its source afterwards. The file's values are outside input:
        levels are limited, and entries that fit no channel or repeat a source are left out (one log
        line). replaceCache: the data's switch cache replaces the session's and a sound-pad pair entry
        is not applied (the load at start); otherwise the switches of sources the data drops are kept. */
    void loadFrom (const SessionData& data, bool replaceCache);
    /** Three of the offered sources (and every console pair of mask 96 or 384), then SYSTEM, CHAT,
        MUSIC and GAME; announces the new channels, which also writes the file. */
    void createDefaultSession();
    /** The slot of saveRequested: moves a listen mix of a device no longer there to the first
        device's, then replaces the session file. False when no file is set or it was not written. */
    bool writeSessionFile();
    /** The file writeSessionFile replaces. The owner sets it once the file has been read, so that no
        save can come before the load. */
    void setSessionFile (juce::File file);

    /** The device facts the session works from; the views ask it the same questions. */
    SessionDeviceAccess& getDeviceAccess() noexcept { return devices; }

    /** True when no device channel and no virtual channel holds a source. */
    bool hasNoChannels() const;

    DeviceChannel getDeviceChannel (int slot) const override;
    bool hasVirtualChannel (int id) const override;

    //==============================================================================
    std::array<AudioDeviceChannel, numDeviceChannels> deviceChannels;
    AudioDeviceChannel spareDeviceChannel;
    std::array<VirtualChannel, numVirtualChannels> virtualChannels;
    VirtualChannel spareVirtualChannel;
    SoundsChannel soundsChannel;
    std::map<ChannelUID, CachedDevice> cachedDevices;
    std::vector<ChannelUID> pendingAttach;     // active devices whose channel is not connected
    std::vector<ChannelUID> pendingDetach;   // connected channels whose device is gone
    PiecewiseLinearMap faderLaw;        // dB to fader travel, for linked sends

    LocalProperty<std::uint32_t> numTotalRecordings { 0 };   // finished recordings so far; numbers the next
    LocalProperty<MixTypeMixora> selectedMix { MixTypeMixora::stream };
    LocalProperty<MixTypeMixora> listenMix { MixTypeMixora::headphone1 };   // the first device's listen mix
    LocalProperty<MixTypeMixora> monitorMix { MixTypeMixora::monitor };
    LocalProperty<bool> headphoneMute { false };
    LocalProperty<bool> monitorMute { false };
    LocalProperty<bool> anySolo { false };
    LocalProperty<bool> consoleConnected { false };

    VoidSignal channelsChanged;   // the set or order of channels changed; also saves
    VoidSignal saveRequested;    // write the session file now
    /** A channel's input device or its channels changed (the input selectors emit it): the audio
        devices are set up again and the session is written. */
    VoidSignal channelSetupChanged;

    /** The pending lists' tick: binds what is ready; gives up once more than 15 s have passed since
        the lists were filled (every waitingForDevice is then cleared). */
    void timerCallback() override;
    /** Whether the pending lists are being worked off. */
    bool isWaitingForDevices() const { return isTimerRunning(); }

    /** The slot's generic audio input (slots 0 to 6). */
    SystemInputDevice& getSystemInput (int slot) { return *systemInputs[static_cast<size_t> (slot)]; }

private:
    // Routing to the mixer and the devices.
    void applyMixLevel (float levelDB, int input, int mix);
    void applyMixMute (int input, int mix);
    void applyMixLink (bool link, int input, int mix);
    void propagateStreamLevel (float newLevelDB, int input);
    void propagateStreamMute (bool newMute, int input);
    void applyInputLevel (float levelDB, int input);
    void applySolo (bool solo, int input);
    /** The channel's send level and mute in each of the nine mixes, to the mixer. */
    void applyMixes (const Channel& c, int input);
    void applyVirtualChannel (int index);
    void onStreamListenChanging (MixerChannelTypeMixora input, bool listen);
    void refreshHeadphoneMonitoring();
    void refreshHeadphoneMix (int headphoneIndex);
    void refreshMainMonitoring();
    void postHeadphoneRefresh (int slot);
    bool isListenPath (int slot, int mix) const;
    void syncDeviceLevel (int slot, float levelDB, int mix);
    void applyDeviceMonitor (int slot, int mix, bool on);
    bool isEligibleForMonitoring (int slot, int mix) const;
    bool isInputActive (int slot) const;
    void setDirectMonitor (int slot, bool direct);
    int listenMixForIndexZero() const;

    // Binding.
    void onConnectedChanged (bool connected, int slot);
    void onHeadphoneIndexChanged (int slot);
    void applyHeadphoneVolume (std::uint8_t volume, int slot);
    void setChannelInputLevel (float levelDB, int slot);
    void updateInputLevelRange (bool hardwareGain, int slot);
    void bindConsoleInputGain (int inputType, int slot);
    void detachSystemInput (int slot);
    OstrelFxSettings* getProcessingRecord (const ChannelUID& uid);
    void setDevicePad (const ChannelUID& uid, bool value);
    void setDeviceHfBoost (const ChannelUID& uid, bool value);
    void setDeviceHighPass (HighPassFiltrable value, int slot);
    void setDeviceGainAssist (WirelessDeviceTypes::GainAssistMode value, int slot);
    void setDeviceNoiseReduction (WirelessDeviceTypes::NoiseReductionMode value, int slot);
    void mirrorDevicePad (bool value, int slot);
    void mirrorDeviceHfBoost (bool value, int slot);
    void mirrorDeviceHighPass (HighPassFiltrable value, int slot);
    void copyProcessingToDevice (int slot);

    // Session-wide reactions.
    void updateSoundsAssignment();
    void onListenMixChanged (MixTypeMixora mix);
    void onUIModeChanged (UIMode mode);
    void onSuspendedChanged (bool isSuspended);
    void refreshConsolePresence();

    void connectDeviceSlot (int slot);
    void connectMixReactions (Channel& channel, int input);
    void storeCachedSwitches (const AudioDeviceChannel& channel, const ChannelUID& uid);
    void applyChannelEntry (Channel& channel, const SessionData::ChannelData& entry);
    void applyDeviceEntry (AudioDeviceChannel& channel, const SessionData::AudioDeviceChannelData& entry);
    void applyDeviceFields (AudioDeviceChannel& channel, const SessionData::AudioDeviceChannelData& entry);
    static void fillChannelEntry (const Channel& channel, SessionData::ChannelData& entry);
    static void fillDeviceEntry (const AudioDeviceChannel& channel, SessionData::AudioDeviceChannelData& entry);
    bool isBlocked (const ChannelUID& uid);
    DeviceState* findRecord (const ChannelUID& uid) { return devices.findDeviceState (uid.uid); }
    std::uint32_t nowMs() const;

    SessionDeviceAccess& devices;
    SessionMixer* const mixer;
    MixoraSmartPads& smartPads;
    LocalProperty<UIMode>& uiMode;
    LocalProperty<bool>& suspended;
    LocalProperty<bool>* const fadeActive;
    std::function<std::uint32_t()> clock;
    std::array<std::unique_ptr<SystemInputDevice>, numDeviceChannels> systemInputs;
    std::unique_ptr<SmartPadsSyncTreeBridge> padsBridge;   // the console's pads, while a console plays them
    juce::File sessionFile;   // none: nothing is written

    // Re-entry guards, message thread.
    bool binding = false;
    bool bulkUpdate = false;        // a whole session is being applied or built
    bool removing = false;
    bool applyingEntry = false;     // an entry's device values are being set, before its uid
    bool processingPending = false;
    bool padGuard = false;
    bool soloGuard = false;
    std::uint32_t pendingStart = 0;

    std::array<sigslot::scoped_connection, numDeviceChannels> consoleGainConnections;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MixoraSession)
    JUCE_DECLARE_NON_COPYABLE (MixoraSession)
};
