#pragma once

#include "AudioIODevices.h"
#include "UIMode.h"

#include <app/ApplicationSettings.h>
#include <firmware/CoheraAppUpdater.h>
#include <firmware/FirmwareDataOTA.h>
#include <firmware/FirmwareWatcher.h>
#include <hid/HidDevices.h>
#include <platform/audio/AlsaAudioSystem.h>
#include <platform/hid/LinuxHidSystem.h>
#include <session/FilePlayer.h>
#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>

/** Owns the whole back end. So far it holds the device registry and the models that the shell and the
    main window read; the audio path joins it later. Message thread. */
class MixoraEngine
{
public:
    MixoraEngine (ApplicationSettings* settings, Property_Base<sigslot::detail::null_mutex, bool>* isSuspended,
                  CoheraAppUpdater* appUpdater, FirmwareDataOTA* firmwareData);
    ~MixoraEngine();

    ApplicationSettings* const settings;
    Property_Base<sigslot::detail::null_mutex, bool>* const isSuspended;
    CoheraAppUpdater* const appUpdater;
    FirmwareDataOTA* const firmwareData;

private:
    platform::hid::LinuxHidSystem hidSystem;
    platform::audio::AlsaAudioSystem audioSystem;

public:
    HidDevices hidDevices;
    /** The other makers' capture and render endpoints, polled every 500 ms from construction on. */
    AudioIODevices audioIODevices;
    FilePlayer filePlayer;
    MixoraSmartPads smartPads;
    MixoraSession session;
    FirmwareWatcher firmwareWatcher;

    Property_Base<sigslot::detail::null_mutex, UIMode> uiMode { UIMode::liveMixer };
    sigslot::signal_base<sigslot::detail::null_mutex> deleteRequested;   // the Delete key on the recordings page

    JUCE_DECLARE_NON_COPYABLE (MixoraEngine)
};
