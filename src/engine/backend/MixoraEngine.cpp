#include "MixoraEngine.h"


#include <platform/audio/AlsaAudioSystem.h>
#include <platform/pipewire/PipeWireVirtualDriver.h>
#include <platform/trash/FreedesktopTrash.h>
#include <session/LAMEEncoderAudioFormat.h>
#include <sync/StringConstants.h>
#include <session/ProductFolders.h>
#include <session/SessionFile.h>
#include <session/SmartPadsFile.h>
#include <sync/Identifiers.h>
#include <sync/ThreadStop.h>

#include <algorithm>
#include <bit>

namespace
{
std::function<void (const char*)>& lifecycleTrace()
{
    static std::function<void (const char*)> trace;
    return trace;
}

void trace (const char* step)
{
    if (lifecycleTrace())
        lifecycleTrace() (step);
}

template <typename T, typename V>
void storeIfDifferent (LocalProperty<T>& property, const V& value)
{
    if (property.get() != value)
        property.set (value);
}

// The streaming console serves the pads itself.
constexpr std::uint16_t streamingConsoleProductId = 0x55;
constexpr std::int32_t consoleKind = 1;
} // namespace

void MixoraEngine::setLifecycleTrace (std::function<void (const char*)> t)
{
    lifecycleTrace() = std::move (t);
}

MixoraEngine::MixoraEngine (platform::hid::HidSystem& hidSystem, ApplicationSettings& s, LocalProperty<bool>& suspended,
                            CoheraAppUpdater* updater, FirmwareDataOTA* firmware)
    : MixoraEngine (hidSystem, s, suspended, updater, firmware, Platform {})
{
}

MixoraEngine::MixoraEngine (platform::hid::HidSystem& hidSystem, ApplicationSettings& s, LocalProperty<bool>& suspended,
                            CoheraAppUpdater* updater, FirmwareDataOTA* firmware, Platform p)
    : settings (s), isSuspended (suspended), platformServices (std::move (p)), appUpdater (updater), firmwareData (firmware)
{
    trace ("product folder");
    productFolder = ::productFolder();

    trace ("params");
    params = std::make_unique<AudioEngineParams>();
    formatManager = std::make_unique<juce::AudioFormatManager>();

    trace ("background thread");
    backgroundThread = std::make_unique<juce::TimeSliceThread> ("Mixora background");

    trace ("file player");
    filePlayer = std::make_unique<FilePlayer> (*backgroundThread, *formatManager, Player::direct, Player::defaultGain);

    trace ("recorder");
    recorder = std::make_unique<MultiTrackRecorder> (productFolder.getFullPathName(), *backgroundThread, *formatManager,
                                                     numRecorderTracks, true);

    trace ("hid devices");
    audioSystem = platformServices.audioSystem;
    if (audioSystem == nullptr)
    {
        ownAudioSystem = std::make_unique<platform::audio::AlsaAudioSystem>();
        audioSystem = ownAudioSystem.get();
    }
    hidDevices = std::make_unique<HidDevices> (hidSystem);
    audioIODevices = std::make_unique<AudioIODevices> (*audioSystem);
    audioIODevices->startTimer (AudioIODevices::pollIntervalMs);

    trace ("firmware updater");
    firmwareUpdater = std::make_unique<GenericFirmwareUpdater> (*hidDevices, firmwareData, platformServices.volumes);

    trace ("pads");
    smartPads = std::make_unique<MixoraSmartPads>();
    soundPads = std::make_unique<SoundPads> (*smartPads, *formatManager, *params);
    mixerPads = std::make_unique<MixerPads> (*smartPads, *formatManager, *params);
    effectsPads = std::make_unique<EffectsPads<16>> (*smartPads);

    trace ("mixer");
    mixer = std::make_unique<Mixer> (*params, *filePlayer, *soundPads, *mixerPads, *effectsPads, *recorder);

    trace ("session");
    deviceSession = std::make_unique<Session> (*hidDevices, *firmwareUpdater, isSuspended,
                                               CommsInputDevice::systemEndpoints (*audioSystem), platformServices.volumes);
    sessionDevices = std::make_unique<DeviceSessionAccess> (*deviceSession, *hidDevices, *audioSystem);
    // The pads' own folders: the sounds folder, and the pad storage of the console that plays them.
    padLookups = std::make_unique<ConsolePadLookups> (*deviceSession);
    smartPads->padFolders.soundsFolder = soundsFolder();
    padLookups->followPadStorage (*smartPads);
    session = std::make_unique<MixoraSession> (MixoraSession::Services {
        *sessionDevices, mixer.get(), *smartPads, uiMode, isSuspended, &mixerPads->fadeActive,
        SystemInputDevice::systemEndpoints (*audioSystem), {}, padLookups.get() });

    trace ("firmware watcher");
    firmwareWatcher = std::make_unique<FirmwareWatcher> (*hidDevices, *deviceSession, *firmwareUpdater);

    trace ("pad sound assigner");
    soundPadAssignerThread = std::make_unique<juce::TimeSliceThread> ("SoundPadAssigner");
    // A console's pad files go to its pad storage, as mounted here.
    soundPadAssigner = std::make_unique<SoundPadAssigner> (*smartPads, *formatManager, soundsFolder(),
                                                           *soundPadAssignerThread,
                                                           [this] (const BaseSessionInfo::UID& u) { return padLookups->getTransferFolder (u); });
    defaultSoundsAssigner = std::make_unique<DefaultSoundsAssigner> (*soundPadAssigner, *smartPads);

    trace ("recordings");
    Trash* trash = platformServices.trash;
    if (trash == nullptr)
    {
        ownTrash = std::make_unique<FreedesktopTrash>();
        trash = ownTrash.get();
    }
    podcastsContent = std::make_unique<PodcastsContent> (productFolder.getFullPathName(), *backgroundThread, *formatManager,
                                                         session->numTotalRecordings, *trash);
    exporter = std::make_unique<AudioExporter> (*backgroundThread, *formatManager);
    backup = std::make_unique<Penrik2BackUp> (*hidDevices, *backgroundThread, platformServices.volumes);
    factoryResetter = std::make_unique<Penrik2FactoryResetter> (*hidDevices, *backgroundThread);

    trace ("aggregate device");
    audioServer = platformServices.chooseAudioServer ? platformServices.chooseAudioServer()
                                                     : platform::audio::AudioServerChoice::choose();
    defaultsRecord = std::make_unique<DefaultDevicesRecord> (platformServices.defaultsRecordFile != juce::File()
                                                                 ? platformServices.defaultsRecordFile
                                                                 : defaultDevicesRecordFile (settings));
    prepareServerDefaults();

    // Without a server at start, one that starts later is looked for (unless the caller chose the
    // server itself) and taken up as it comes.
    std::function<platform::audio::AudioServerChoice()> findServer;
    if (! audioServer.onPipeWire())
        findServer = platformServices.findLateAudioServer ? platformServices.findLateAudioServer
                     : platformServices.chooseAudioServer ? std::function<platform::audio::AudioServerChoice()>()
                                                          : [] { return platform::audio::AudioServerChoice::connectIfRunning (true); };

    // The monitor output can be one of the server's sinks: the device list names them from the start.
    audioIODevices->setServerCards (audioServer.cards);
    aggregateDevice = std::make_unique<AggregateDevice> (AggregateDevice::Services {
        *params, settings, *mixer,
        [this] (int id) { return hidDevices->getDeviceInfo (id); },
        *audioIODevices, *session, *audioSystem, std::move (audioServer.driver), platformServices.pcmNamer, platformServices.startClock,
        audioServer.cards, std::move (findServer),
        [this] (platform::audio::AudioServerChoice& arrived) { lateServerFound (arrived); } });

    takeOverServerDefaults();

    trace ("usb host property");
    statusFlags = 0;
    usbHostProperty = std::make_unique<SyncProperty<int>> (&deviceSession->getConsoleTree(),
                                                           std::vector<juce::Identifier> { IDs::SYSTEM },
                                                           IDs::usbHostOnUsb2, 0xFFFF);

    trace ("formats");
    formatManager->registerFormat (new juce::WavAudioFormat(), true);
    formatManager->registerFormat (new talmir::LAMEEncoderAudioFormat(), false);
    // Read only: a FLAC sound given to a console pad is converted to WAV on its way there.
    formatManager->registerFormat (new juce::FlacAudioFormat(), false);

    trace ("connections");
    connections.emplace_back (recorder->recordState.changed.connect ([this] (const MultiTrackRecorder::RecordState& st) {
        recorderStateChanged (st);
    }));
    connections.emplace_back (params->sampleRate.changed.connect ([this] (const double& r) { sampleRateChanged (r); }));
    connections.emplace_back (params->blockSize.changed.connect ([this] (const std::uint64_t& b) { blockSizeChanged (b); }));
    // The latency setting reaches the aggregate device through its own connection.
    connections.emplace_back (settings.outputDevice.changed.connect ([this] (const juce::String& n) { outputDeviceChanged (n); }));
    connections.emplace_back (settings.recording.changed.connect ([this] (const ApplicationSettings::RecordingType&) {
        updateRecorderTracks();
    }));
    connections.emplace_back (settings.localContentsPath.changed.connect ([this] (const juce::String& path) {
        recordingsFolderChanged (path);
    }));

    sampleRateChanged (params->sampleRate.get());
    blockSizeChanged (params->blockSize.get());
    recordingsFolderChanged (settings.localContentsPath.get());

    trace ("load state");
    loadState();

    trace ("channels");
    connections.emplace_back (session->channelsChanged.connect ([this] { channelsChanged(); }));
    // A new input device or channel choice is heard at once.
    connections.emplace_back (session->channelSetupChanged.connect ([this] { rebuildAudioSetup(); }));
    channelsChanged();

    trace ("recording format");
    if (recorder->extension.get() != ".wav")
        recorder->extension.set (".wav");
    if (! productFolder.isDirectory())
        productFolder.createDirectory();
    connections.emplace_back (settings.compression.changed.connect ([this] (const ApplicationSettings::CompressionType&) {
        updateRecordingFormat();
    }));
    updateRecordingFormat();

    ready.set (true);

    trace ("pads source");
    connections.emplace_back (deviceSession->deviceListChanged.connect ([this] (const BaseSessionInfo::UID&) {
        updatePadsSource();
    }));
    connections.emplace_back (defaultSoundsAssigner->busy.changed.connect ([this] (const bool&) {
        savePadsFile();
        updatePadsSource();
    }));
    updatePadsSource();

    for (auto& channel : session->deviceChannels)
        connections.emplace_back (channel.name.changed.connect ([this] (const juce::String&) { updateRecorderTracks(); }));

    // The one incompatible audio driver the probe looks for exists on another platform only: bit 0
    // of statusFlags stays clear.

    trace ("start background thread");
    backgroundThread->startThread();

    usbHostProperty->addListener (this);
    trace ("constructed");
}

MixoraEngine::~MixoraEngine()
{
    trace ("save state");
    saveState();
    padsAutoSave.reset();

    usbHostProperty->removeListener (this);
    connections.clear();

    trace ("delete pad sound assigner");
    soundPadAssigner.reset();

    // The server's defaults go back before our nodes vanish, so no stream is moved twice. The
    // record of them goes once they are back.
    if (audioServer.defaults != nullptr && audioServer.defaults->restore())
        defaultsRecord->remove();

    trace ("delete aggregate device");
    aggregateDevice.reset();
    usbHostProperty.reset();

    trace ("delete session");
    // The mixer session with the device records beneath it; their device objects talk to the
    // registry, which goes later.
    session.reset();
    padLookups.reset();
    sessionDevices.reset();
    deviceSession.reset();

    trace ("delete services");
    factoryResetter.reset();
    backup.reset();
    exporter.reset();
    podcastsContent.reset();
    defaultSoundsAssigner.reset();
    firmwareWatcher.reset();

    trace ("delete mixer");
    mixer.reset();

    trace ("delete pads");
    effectsPads.reset();
    mixerPads.reset();
    soundPads.reset();
    smartPads.reset();

    firmwareUpdater.reset();
    audioIODevices->stopTimer();
    audioIODevices.reset();
    hidDevices.reset();

    trace ("delete recorder");
    // Nothing reads ahead or writes behind once the player and the recorder stop; the thread is
    // asked to end and waited for.
    filePlayer->stop();
    recorder.reset();
    filePlayer.reset();
    stopThreadAndWait (*backgroundThread);
    backgroundThread.reset();
    stopThreadAndWait (*soundPadAssignerThread);
    soundPadAssignerThread.reset();
    formatManager.reset();
    params.reset();
    audioServer = {};
    trace ("destroyed");
}

//==============================================================================
juce::File MixoraEngine::defaultDevicesRecordFile (ApplicationSettings& s)
{
    // Beside the settings: it must outlive a restart of the computer, as the server's defaults do.
    if (auto* file = s.getUserSettings())
        return file->getFile().getSiblingFile (Consts::programName + ".defaults");
    return {};
}

void MixoraEngine::prepareServerDefaults()
{
    if (audioServer.defaults == nullptr)
        return;

    // Before our nodes exist: what a run that ended without its shutdown left as the defaults goes
    // back to the user's own (from the record), and a default naming one of our missing nodes
    // without a record is forgotten, so nothing points at a node that is gone.
    defaultsRecord->recover (*audioServer.defaults);
    audioServer.defaults->forgetMissingOwnDefaults();
}

void MixoraEngine::takeOverServerDefaults()
{
    if (audioServer.defaults == nullptr || ! settings.takeOverDefaultDevices.get())
        return;

    // The user's defaults are on disk before ours replace them.
    audioServer.defaults->takeOver (platform::audio::PipeWireVirtualDriver::nodeName (2),
                                    platform::audio::PipeWireVirtualDriver::nodeName (1),
                                    [this] (const juce::String& sink, const juce::String& source) {
                                        if (! defaultsRecord->write ({ sink, source }))
                                            juce::Logger::writeToLog ("The default devices record could not be written: "
                                                                      + defaultsRecord->getFile().getFullPathName());
                                    });
}

void MixoraEngine::lateServerFound (platform::audio::AudioServerChoice& arrived)
{
    audioServer.connection = std::move (arrived.connection);
    audioServer.controlConnection = std::move (arrived.controlConnection);
    audioServer.defaults = std::move (arrived.defaults);
    audioServer.cards = arrived.cards;
    audioIODevices->setServerCards (audioServer.cards);
    prepareServerDefaults();
    takeOverServerDefaults();
}

void MixoraEngine::saveState()
{
    if (const auto folder = sessionFilePath().getParentDirectory(); ! folder.isDirectory())
        folder.createDirectory();
    session->writeSessionFile();
    savePadsFile();
}

bool MixoraEngine::savePadsFile()
{
    // The pads file is written only while the pads are played here; a console keeps its own.
    if (smartPads->sessionUid.get().isValid() || ! padsFileWritable)
        return false;

    const auto padsFile = padsFilePath();
    if (! padsFile.getParentDirectory().isDirectory())
        padsFile.getParentDirectory().createDirectory();

    auto data = std::make_unique<SmartPadDataArray>();
    smartPads->toData (*data);
    if (! saveSmartPads (*data, padsFile.getFullPathName().toStdString()))
    {
        juce::Logger::writeToLog ("The pads file could not be written: " + padsFile.getFullPathName());
        return false;
    }

    if (padsAutoSave != nullptr)
        padsAutoSave->written (*data);
    return true;
}

bool MixoraEngine::readPadsFile()
{
    // Read into records of their own: a file that does not load leaves the pads as they are (the
    // reader sets it aside).
    const auto padsFile = padsFilePath();
    auto data = std::make_unique<SmartPadDataArray>();
    if (! loadSmartPads (*data, padsFile.getFullPathName().toStdString()))
    {
        if (padsFile.exists() && padsFileWritable)
        {
            padsFileWritable = false;
            juce::Logger::writeToLog ("The pads file " + padsFile.getFullPathName()
                                      + " did not load and could not be set aside: it is not written this run");
        }
        return false;
    }

    smartPads->fromData (*data);
    if (padsAutoSave != nullptr)
        padsAutoSave->written (*data);
    return true;
}

void MixoraEngine::loadState()
{
    // A session file that does not load leaves the constructed channels; the reader has set it aside.
    // Until it has been read nothing may write it, and when it is still in its place (it could not be
    // set aside) nothing writes it this run.
    const auto sessionFile = sessionFilePath();
    SessionData data;
    if (loadSessionData (data, sessionFile.getFullPathName().toStdString()))
    {
        session->loadFrom (data, true);
        session->setSessionFile (sessionFile);
    }
    else if (sessionFile.exists())
    {
        juce::Logger::writeToLog ("The session file " + sessionFile.getFullPathName()
                                  + " did not load and could not be set aside: it is not written this run");
    }
    else
    {
        session->setSessionFile (sessionFile);
    }

    // The pads file is read whatever became of the session file. Only a missing one is a first start
    // that gets the built-in sounds, which replace the first pads' folders: a file that did not load
    // still named sounds in them.
    const auto padsFile = padsFilePath();
    const bool padsFileThere = padsFile.exists();
    if (! readPadsFile())
    {
        if (! padsFileThere)
            defaultSoundsAssigner->assignDefaultSounds();
        else
            savePadsFile();   // the empty pads in its place: the next start is no first start either
    }

    padsAutoSave = std::make_unique<PadsAutoSave> (*smartPads, [this] { return savePadsFile(); });
}

MixoraEngine::PadsSource MixoraEngine::findPadsSource (const std::vector<BaseSessionInfo::UID>& activeUids,
                                                       const AggregateDevice::DeviceInfoLookup& deviceInfo)
{
    PadsSource source;   // {64, 8, 0, 7}: the pads played here
    const auto first = std::find_if (activeUids.begin(), activeUids.end(), [] (const auto& u) { return u.kind == consoleKind; });
    if (first == activeUids.end())
        return source;

    const auto info = deviceInfo (first->deviceId);
    if (! info || info->productId != streamingConsoleProductId)
        return source;

    const auto& v = info->firmwareVersion;
    const bool newFirmware = (static_cast<std::uint32_t> (v[0]) << 16 | static_cast<std::uint32_t> (v[1]) << 8 | v[2]) > fullPadsFirmware;
    source.uid = *first;
    source.range = newFirmware ? SmartPads::RangeInfo { 64, 4, 0, 15 } : SmartPads::RangeInfo { 8, 4, 0, 1 };
    return source;
}

void MixoraEngine::updatePadsSource()
{
    if (defaultSoundsAssigner->busy.get())
        return;

    const bool wasLocal = ! smartPads->sessionUid.get().isValid();
    const auto source = findPadsSource (deviceSession->getActiveDeviceUids(),
                                        [this] (int id) { return hidDevices->getDeviceInfo (id); });

    const bool local = ! source.uid.isValid();

    // The console's pads replace the local ones: the local edits reach the pads file first.
    if (wasLocal && ! local)
        savePadsFile();

    storeIfDifferent (smartPads->sessionUid, source.uid);
    storeIfDifferent (smartPads->range, source.range);

    storeIfDifferent (soundPads->enabled, local);
    storeIfDifferent (effectsPads->enabled, local);

    // The pads have just come back from the console: they take what the pads file holds.
    if (local && ! wasLocal)
        readPadsFile();
}

void MixoraEngine::updateRecorderTracks()
{
    const bool multiTrack = settings.recording.get() == ApplicationSettings::RecordingType::multiTrack;

    struct Wanted
    {
        bool enabled = false;
        juce::String name;
        juce::uint64 channels = 2;
    };
    std::array<Wanted, numRecorderTracks> wanted;

    const auto& channels = session->deviceChannels;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        const auto& c = channels[i];
        const auto uid = c.uid.get();
        const bool occupied = ! (uid == ChannelUID {});
        const bool other = c.isNonTalmirDevice.get();

        int ordinal = 1;
        for (size_t j = 0; j < channels.size(); ++j)
        {
            const auto& d = channels[j];
            const auto pos = d.position.get();
            if (j != i && d.mixerChannel != c.mixerChannel && d.isNonTalmirDevice.get() == other && pos != -1
                && pos < c.position.get())
                ++ordinal;
        }

        auto& w = wanted[i];
        w.enabled = multiTrack && occupied;
        w.name = c.name.get() + " " + juce::translate (other ? "AUDIO_DEVICE" : "MIC_RECORDING_NAME") + juce::String (ordinal);
        // As wide as the channels the mixer takes from the source (another maker's input: the user's choice).
        w.channels = static_cast<juce::uint64> (std::max (1, std::popcount (session->getDeviceChannel (static_cast<int> (i)).inputChannelBitmap)));
    }

    for (int t = toIndex (MixerChannelTypeMixora::system); t <= toIndex (MixerChannelTypeMixora::virtualPlayback); ++t)
    {
        auto& w = wanted[static_cast<size_t> (t)];
        const bool used = session->hasVirtualChannel (t);
        w.enabled = multiTrack && used;
        w.name = used ? recordingNameForType (static_cast<MixerChannelTypeMixora> (t)) : juce::String();
    }

    auto& sounds = wanted[soundsTrack];
    sounds.enabled = multiTrack && ! (session->soundsChannel.uid.get() == ChannelUID {});
    sounds.name = juce::translate ("SOUNDS");

    auto& stereo = wanted[stereoMixTrack];
    stereo.enabled = true;
    stereo.name = juce::translate ("STEREO_MIX_RECORDING_NAME");

    for (int i = 0; i < numRecorderTracks; ++i)
        storeIfDifferent (recorder->getTrack (i).name, wanted[static_cast<size_t> (i)].name);

    // The clock builds the recorder's view of each block from the counts and flags: they change only
    // while it is kept out.
    std::unique_ptr<juce::ScopedLock> lock;
    if (aggregateDevice != nullptr)
        lock = std::make_unique<juce::ScopedLock> (aggregateDevice->getDeviceSetLock());

    for (int i = 0; i < numRecorderTracks; ++i)
    {
        auto& track = recorder->getTrack (i);
        storeIfDifferent (track.numChannels, wanted[static_cast<size_t> (i)].channels);
        storeIfDifferent (track.enabled, wanted[static_cast<size_t> (i)].enabled);
    }
}

void MixoraEngine::updateRecordingFormat()
{
    const juce::String ext = settings.compression.get() == ApplicationSettings::CompressionType::mp3 ? ".mp3" : ".wav";
    if (recorder->extension.get() != ext)   // case matters
        recorder->extension.set (ext);
}

//==============================================================================
void MixoraEngine::propertyChanged (SyncPropertyBase<int>&)
{
    const int value = usbHostProperty->get();
    storeIfDifferent (usbHostOnUsb2, value);
    storeIfDifferent (usbHostOnUsb2Is74, value == 74);
}

void MixoraEngine::recorderStateChanged (MultiTrackRecorder::RecordState state)
{
    if (state != MultiTrackRecorder::idle)
        return;

    if (const auto& take = recorder->getLastTakeResult(); ! take.isWhole())
    {
        juce::int64 dropped = 0;
        for (auto d : take.droppedSamples)
            dropped = std::max (dropped, d);
        juce::Logger::writeToLog ("Recording: " + juce::String (take.failedFiles.size()) + " track files could not be written whole; "
                                  + juce::String (dropped) + " samples were lost on the worst track");
    }

    // The take's folder is new: the folder is listed again, not only rebuilt from the last listing.
    podcastsContent->refreshFolder();
    session->numTotalRecordings.set (session->numTotalRecordings.get() + 1);
}

void MixoraEngine::sampleRateChanged (double rate)
{
    for (int i = 0; i < recorder->getNumTracks(); ++i)
        storeIfDifferent (recorder->getTrack (i).sampleRate, rate);
    storeIfDifferent (filePlayer->sampleRate, rate);
}

void MixoraEngine::blockSizeChanged (std::uint64_t frames)
{
    for (int i = 0; i < recorder->getNumTracks(); ++i)
        storeIfDifferent (recorder->getTrack (i).blockSize, static_cast<juce::uint64> (frames));
    storeIfDifferent (filePlayer->blockSize, static_cast<juce::uint64> (frames));
}

void MixoraEngine::outputDeviceChanged (const juce::String&)
{
    channelsChanged();
}

void MixoraEngine::recordingsFolderChanged (const juce::String& path)
{
    const auto folder = path.isNotEmpty() ? path : productFolder.getFullPathName();
    recorder->setFolder (folder);
    podcastsContent->setFolder (folder);
}

void MixoraEngine::channelsChanged()
{
    if (! smartPads->sessionUid.get().isValid())
        for (int i = 0; i < SmartPads::numPads; ++i)
            if (auto& pad = smartPads->getPad (i); pad.active.get())
                pad.active.set (false);

    rebuildAudioSetup();
}

void MixoraEngine::rebuildAudioSetup()
{
    aggregateDevice->rebuildDeviceSet (settings.outputDevice.get());
    updateRecorderTracks();
}

void MixoraEngine::setSourceLists (std::function<std::vector<ChannelUID>()> sourceList,
                                   std::function<juce::String (const ChannelUID&, std::uint16_t)> sourceName)
{
    sessionDevices->sourceList = std::move (sourceList);
    sessionDevices->sourceName = std::move (sourceName);
}
