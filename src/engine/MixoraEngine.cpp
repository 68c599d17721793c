/*
 * Builds the back end's services, starts the endpoint polling and the background thread, and stops
 * them again on destruction. The services refer to one another, so their lifetimes rest on the
 * order of the members in the class.
 */
#include "MixoraEngine.h"

#include <session/LAMEEncoderAudioFormat.h>
#include <sync/ThreadStop.h>

// Members are built in declaration order, whatever the order here: each service may only use those
// declared above it, as session does with sessionDevices and smartPads.
MixoraEngine::MixoraEngine (platform::hid::HidSystem& hidSystem, ApplicationSettings& s, LocalProperty<bool>& suspended,
                            CoheraAppUpdater* updater, FirmwareDataOTA* firmware)
    : settings (s), isSuspended (suspended), appUpdater (updater), firmwareData (firmware), hidDevices (hidSystem),
      audioIODevices (audioSystem),
      firmwareUpdater (hidDevices, firmwareData),
      deviceSession (hidDevices, firmwareUpdater, isSuspended, CommsInputDevice::systemEndpoints (audioSystem)),
      filePlayer (backgroundThread, formatManager, Player::direct, Player::defaultGain),
      sessionDevices (deviceSession, hidDevices, audioSystem),
      session (MixoraSession::Services { sessionDevices, nullptr, smartPads, uiMode, isSuspended, nullptr,
                                         SystemInputDevice::systemEndpoints (audioSystem), {} })
{
    audioIODevices.startTimer (AudioIODevices::pollIntervalMs);
    // The true flag makes WAV the default format; the manager owns both format objects.
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new talmir::LAMEEncoderAudioFormat(), false);
    backgroundThread.startThread();
}

MixoraEngine::~MixoraEngine()
{
    // Nothing reads ahead once the player stops; the thread is asked to end and waited for.
    filePlayer.stop();
    stopThreadAndWait (backgroundThread);
    audioIODevices.stopTimer();
}
