#pragma once

#include "AudioIODevices.h"
#include "UIMode.h"

#include <app/ApplicationSettings.h>
#include <devices/session/Session.h>
#include <firmware/CoheraAppUpdater.h>
#include <firmware/FirmwareDataOTA.h>
#include <firmware/FirmwareWatcher.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <hid/HidDevices.h>
#include <platform/audio/AlsaAudioSystem.h>
#include <session/DeviceSessionAccess.h>
#include <session/FilePlayer.h>
#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>

/** Owns the whole back end and hands out references to its services. So far it holds the device
    registry, the firmware updater, the device session, the audio formats (WAV and MP3), the "Mixora background" thread with the recordings
    page's file player, and the models that the shell and the main window read; the audio path joins it
    later. The operating system's HID interfaces come from the owner (the real ones in the program,
    scripted ones in tests). Message thread. */
class MixoraEngine
{
public:
    /** appUpdater and firmwareData may be null (tests without update services). */
    MixoraEngine (platform::hid::HidSystem& hidSystem, ApplicationSettings& settings, LocalProperty<bool>& isSuspended,
                  CoheraAppUpdater* appUpdater, FirmwareDataOTA* firmwareData);
    ~MixoraEngine();

    HidDevices& getHidDevices() noexcept { return hidDevices; }
    AudioIODevices& getAudioIODevices() noexcept { return audioIODevices; }
    GenericFirmwareUpdater& getFirmwareUpdater() noexcept { return firmwareUpdater; }
    Session& getDeviceSession() noexcept { return deviceSession; }
    FilePlayer& getFilePlayer() noexcept { return filePlayer; }
    MixoraSmartPads& getSmartPads() noexcept { return smartPads; }
    MixoraSession& getSession() noexcept { return session; }
    FirmwareWatcher& getFirmwareWatcher() noexcept { return firmwareWatcher; }

    LocalProperty<UIMode> uiMode { UIMode::liveMixer };   // the page the main window shows
    sigslot::signal_base<sigslot::detail::null_mutex> deleteRecordingRequested;   // the Delete key on the recordings page

private:
    ApplicationSettings& settings;
    LocalProperty<bool>& isSuspended;
    CoheraAppUpdater* const appUpdater;
    FirmwareDataOTA* const firmwareData;

    platform::audio::AlsaAudioSystem audioSystem;   // the system's sound cards, which the device list polls
    HidDevices hidDevices;
    /** The other makers' capture and render endpoints, polled every 500 ms from construction on. */
    AudioIODevices audioIODevices;
    GenericFirmwareUpdater firmwareUpdater;
    /** The device records; the mixer session builds on them later. */
    Session deviceSession;
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread backgroundThread { "Mixora background" };
    FilePlayer filePlayer;
    MixoraSmartPads smartPads;
    /** The mixer session's view of the device session and the registry. */
    DeviceSessionAccess sessionDevices;
    MixoraSession session;
    FirmwareWatcher firmwareWatcher;

    JUCE_DECLARE_NON_COPYABLE (MixoraEngine)
};
