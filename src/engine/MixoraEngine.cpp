#include "MixoraEngine.h"

MixoraEngine::MixoraEngine (platform::hid::HidSystem& hidSystem, ApplicationSettings& s, LocalProperty<bool>& suspended,
                            CoheraAppUpdater* updater, FirmwareDataOTA* firmware)
    : settings (s), isSuspended (suspended), appUpdater (updater), firmwareData (firmware), hidDevices (hidSystem),
      audioIODevices (audioSystem)
{
    audioIODevices.startTimer (AudioIODevices::pollIntervalMs);
}

MixoraEngine::~MixoraEngine()
{
    audioIODevices.stopTimer();
}
