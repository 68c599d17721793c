#pragma once

#include <engine/AggregateDevice.h>
#include <engine/AudioEngineParams.h>
#include <engine/AudioIODevices.h>
#include <engine/mixer/Mixer.h>
#include <engine/UIMode.h>
#include "DefaultDevicesRecord.h"

#include <app/settings/ApplicationSettings.h>
#include <devices/session/Session.h>
#include <firmware/CoheraAppUpdater.h>
#include <firmware/catalogue/FirmwareDataOTA.h>
#include <firmware/FirmwareWatcher.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <firmware/Penrik2BackUp.h>
#include <firmware/Penrik2FactoryResetter.h>
#include <hid/HidDevices.h>
#include <platform/audio/AudioSystem.h>
#include <platform/pipewire/AudioServerChoice.h>
#include <platform/trash/Trash.h>
#include <session/AudioExporter.h>
#include <session/ConsolePadLookups.h>
#include <session/DefaultSoundsAssigner.h>
#include <session/DeviceSessionAccess.h>
#include <session/EffectsPads.h>
#include <session/FilePlayer.h>
#include <session/MixerPads.h>
#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>
#include <session/MultiTrackRecorder.h>
#include <session/PadsAutoSave.h>
#include <session/PodcastsContent.h>
#include <session/SoundPadAssigner.h>
#include <session/SoundPads.h>
#include <sync/SyncProperty.h>

#include <functional>
#include <memory>
#include <vector>

/** Owns the whole back end, builds it in a fixed order and hands out references to its services:
    the device registry and session, the recorder, players and pad engines, the mixer and its
    session, the recordings list and exporter, the firmware services and the aggregate device, whose
    clock starts while the rest is still being wired (so everything the clock reads exists by then).
    It keeps the recorder's tracks named after the session's channels, decides whether the pads are
    played here or by a streaming console, mirrors the console's USB host value, and on a sound server
    makes the virtual endpoints the default devices while it runs. Destruction stops the clock before
    anything it reads goes. Message thread. */
class MixoraEngine : private SyncPropertyBase<int>::Listener
{
public:
    /** What the engine runs on; every null member means the machine's own. */
    struct Platform
    {
        /** The sound cards; null: ALSA. */
        platform::audio::AudioSystem* audioSystem = nullptr;
        /** The sound server choice; null: AudioServerChoice::choose. */
        std::function<platform::audio::AudioServerChoice()> chooseAudioServer;
        /** Where deleted recordings go; null: the user's trash. */
        Trash* trash = nullptr;
        /** False: no clock thread (tests drive the aggregate device's clockPass). */
        bool startClock = true;
        /** Where the consoles' and the transmitters' drives are looked for; null: the machine's mounted volumes. */
        platform::VolumeSystem* volumes = nullptr;
        /** The ALSA name of a card's PCM; empty: the hardware name. */
        KsDeviceSet::PcmNamer pcmNamer;
        /** Without a server at start, looks again for one every few seconds; null: a server that
            answers on the user's socket, unless chooseAudioServer is given (then none is looked for). */
        std::function<platform::audio::AudioServerChoice()> findLateAudioServer;
        /** Where the user's default devices are noted while ours replace them; empty: beside the
            settings file. */
        juce::File defaultsRecordFile;
    };

    static constexpr int numRecorderTracks = 15;
    static constexpr int soundsTrack = 13;
    static constexpr int stereoMixTrack = 14;
    /** Pads served by a streaming console with firmware above 1.1.4 use all 64. */
    static constexpr std::uint32_t fullPadsFirmware = 0x010104;

    /** Who plays the pads and which of them the bank shows. */
    struct PadsSource
    {
        BaseSessionInfo::UID uid;            // the streaming console's; invalid: the pads are played here
        SmartPads::RangeInfo range;
    };

    /** The pads' source among the active device uids: the first of kind 1, when it is the streaming
        console (product 0x55); all 64 pads with its firmware above 1.1.4, else 8. */
    static PadsSource findPadsSource (const std::vector<BaseSessionInfo::UID>& activeUids,
                                      const AggregateDevice::DeviceInfoLookup& deviceInfo);

    /** appUpdater and firmwareData may be null (tests without update services). */
    MixoraEngine (platform::hid::HidSystem& hidSystem, ApplicationSettings& settings, LocalProperty<bool>& isSuspended,
                  CoheraAppUpdater* appUpdater, FirmwareDataOTA* firmwareData, Platform platform);
    /** On the machine's own sound cards and server. */
    MixoraEngine (platform::hid::HidSystem& hidSystem, ApplicationSettings& settings, LocalProperty<bool>& isSuspended,
                  CoheraAppUpdater* appUpdater, FirmwareDataOTA* firmwareData);
    ~MixoraEngine() override;

    /** Writes the session file, and the pads file while the pads are local. */
    void saveState();
    /** Applies the session file when it loads (else the session keeps its constructed channels),
        then from now on lets the session write it, unless a file that did not load is still in its
        place (it could not be set aside); reads the pads file whatever the session file did. Only a
        missing pads file gets the built-in sounds: one that did not load leaves the pads empty and
        every pad folder as it was. From then on the pads file follows the pads' edits. */
    void loadState();
    /** Serves the pads here or from the streaming console among the session's active devices. */
    void updatePadsSource();
    /** Every recorder track's enabled flag, name and channel count from the session and the
        "Recording" setting; counts and flags change only under the device-set lock. */
    void updateRecorderTracks();
    /** The recorder's extension from the "Compression" setting. */
    void updateRecordingFormat();

    /** Where the session finds the sources it offers and the names of new channels: the shell's
        source lists, which sit above the engine. Set once, right after construction. */
    void setSourceLists (std::function<std::vector<ChannelUID>()> sourceList,
                         std::function<juce::String (const ChannelUID&, std::uint16_t)> sourceName);

    HidDevices& getHidDevices() noexcept { return *hidDevices; }
    AudioIODevices& getAudioIODevices() noexcept { return *audioIODevices; }
    GenericFirmwareUpdater& getFirmwareUpdater() noexcept { return *firmwareUpdater; }
    Session& getDeviceSession() noexcept { return *deviceSession; }
    FilePlayer& getFilePlayer() noexcept { return *filePlayer; }
    MultiTrackRecorder& getRecorder() noexcept { return *recorder; }
    MixoraSmartPads& getSmartPads() noexcept { return *smartPads; }
    SoundPads& getSoundPads() noexcept { return *soundPads; }
    MixerPads& getMixerPads() noexcept { return *mixerPads; }
    EffectsPads<16>& getEffectsPads() noexcept { return *effectsPads; }
    Mixer& getMixer() noexcept { return *mixer; }
    MixoraSession& getSession() noexcept { return *session; }
    FirmwareWatcher& getFirmwareWatcher() noexcept { return *firmwareWatcher; }
    SoundPadAssigner& getSoundPadAssigner() noexcept { return *soundPadAssigner; }
    DefaultSoundsAssigner& getDefaultSoundsAssigner() noexcept { return *defaultSoundsAssigner; }
    PodcastsContent& getPodcastsContent() noexcept { return *podcastsContent; }
    AudioExporter& getExporter() noexcept { return *exporter; }
    Penrik2BackUp& getBackup() noexcept { return *backup; }
    Penrik2FactoryResetter& getFactoryResetter() noexcept { return *factoryResetter; }
    AggregateDevice& getAggregateDevice() noexcept { return *aggregateDevice; }
    AudioEngineParams& getParams() noexcept { return *params; }
    juce::AudioFormatManager& getFormatManager() noexcept { return *formatManager; }
    juce::TimeSliceThread& getBackgroundThread() noexcept { return *backgroundThread; }
    CoheraAppUpdater* getAppUpdater() const noexcept { return appUpdater; }
    FirmwareDataOTA* getFirmwareData() const noexcept { return firmwareData; }
    const juce::File& getProductFolder() const noexcept { return productFolder; }
    /** Bit 0: the incompatible audio driver was found (never on this platform). */
    std::uint32_t getStatusFlags() const noexcept { return statusFlags; }
    /** Whether a sound server carries the virtual endpoints (one that started later too). */
    bool isOnSoundServer() const noexcept { return audioServer.onPipeWire(); }

    /** The note of the user's default devices: "TALMIR COHERA.defaults" beside the settings file. */
    static juce::File defaultDevicesRecordFile (ApplicationSettings& settings);

    /** Each construction and destruction step by name, in order, for tests; null for none. */
    static void setLifecycleTrace (std::function<void (const char* step)> trace);

    LocalProperty<UIMode> uiMode { UIMode::liveMixer };   // the page the main window shows
    LocalProperty<bool> ready { false };                  // construction has wired everything
    LocalProperty<int> usbHostOnUsb2 { 0xFFFF };          // the console's SYSTEM / usbHostOnUsb2
    LocalProperty<bool> usbHostOnUsb2Is74 { false };      // the mirrored value is 74
    sigslot::signal_base<sigslot::detail::null_mutex> deleteRecordingRequested;   // the Delete key on the recordings page

private:
    void propertyChanged (SyncPropertyBase<int>& property) override;

    /** On a server: the defaults a run without its shutdown left are put right, before our nodes exist. */
    void prepareServerDefaults();
    /** With the setting on: our nodes become the server's defaults, the user's noted first. */
    void takeOverServerDefaults();
    /** A server that started after us: its defaults and connections are ours from now on. */
    void lateServerFound (platform::audio::AudioServerChoice& arrived);

    void recorderStateChanged (MultiTrackRecorder::RecordState state);
    void sampleRateChanged (double rate);
    void blockSizeChanged (std::uint64_t frames);
    void outputDeviceChanged (const juce::String& name);
    void recordingsFolderChanged (const juce::String& path);
    void channelsChanged();
    /** The device set and the recorder's tracks follow the session's channels and their inputs. */
    void rebuildAudioSetup();
    /** The pads file into the pads; false (the pads as they were) when it is missing or does not load.
        A file that did not load and is still in its place is not written again this run. */
    bool readPadsFile();
    /** Writes the pads file while the pads are local (a console keeps its own); false when it did not. */
    bool savePadsFile();

    ApplicationSettings& settings;
    LocalProperty<bool>& isSuspended;
    const Platform platformServices;

    juce::File productFolder;
    std::unique_ptr<AudioEngineParams> params;
    std::unique_ptr<juce::AudioFormatManager> formatManager;
    std::unique_ptr<juce::TimeSliceThread> backgroundThread;
    std::unique_ptr<FilePlayer> filePlayer;
    std::unique_ptr<MultiTrackRecorder> recorder;
    std::unique_ptr<platform::audio::AudioSystem> ownAudioSystem;   // the ALSA cards when none is given
    platform::audio::AudioSystem* audioSystem = nullptr;
    std::unique_ptr<HidDevices> hidDevices;
    /** The other makers' capture and render endpoints, polled every 500 ms from construction on. */
    std::unique_ptr<AudioIODevices> audioIODevices;
    std::unique_ptr<GenericFirmwareUpdater> firmwareUpdater;
    std::unique_ptr<MixoraSmartPads> smartPads;
    std::unique_ptr<SoundPads> soundPads;
    std::unique_ptr<MixerPads> mixerPads;
    std::unique_ptr<EffectsPads<16>> effectsPads;
    std::unique_ptr<Mixer> mixer;
    /** The device records, beneath the mixer session. */
    std::unique_ptr<Session> deviceSession;
    /** The mixer session's view of the device session and the registry. */
    std::unique_ptr<DeviceSessionAccess> sessionDevices;
    /** The device session's console records as the pad bridge, the assigner and the pads' folders
        read them. */
    std::unique_ptr<ConsolePadLookups> padLookups;
    std::unique_ptr<MixoraSession> session;
    std::unique_ptr<FirmwareWatcher> firmwareWatcher;
    /** Runs the pad sound assigner's jobs and its converter. */
    std::unique_ptr<juce::TimeSliceThread> soundPadAssignerThread;
    std::unique_ptr<SoundPadAssigner> soundPadAssigner;
    std::unique_ptr<DefaultSoundsAssigner> defaultSoundsAssigner;
    std::unique_ptr<Trash> ownTrash;   // the user's trash when none is given
    std::unique_ptr<PodcastsContent> podcastsContent;
    std::unique_ptr<AudioExporter> exporter;
    std::unique_ptr<Penrik2BackUp> backup;
    std::unique_ptr<Penrik2FactoryResetter> factoryResetter;
    CoheraAppUpdater* const appUpdater;
    FirmwareDataOTA* const firmwareData;
    /** The sound server's connections and default devices (none without a server); the driver
        itself goes to the aggregate device. */
    platform::audio::AudioServerChoice audioServer;
    std::unique_ptr<DefaultDevicesRecord> defaultsRecord;
    std::unique_ptr<AggregateDevice> aggregateDevice;
    std::uint32_t statusFlags = 0;
    std::unique_ptr<SyncProperty<int>> usbHostProperty;
    /** Writes the pads file soon after the pads change, from the load on. */
    std::unique_ptr<PadsAutoSave> padsAutoSave;
    /** False once a pads file that did not load could not be set aside: writing would replace it. */
    bool padsFileWritable = true;

    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (MixoraEngine)
};
