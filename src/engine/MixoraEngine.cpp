#include "MixoraEngine.h"

MixoraEngine::MixoraEngine (ApplicationSettings* s, Property_Base<sigslot::detail::null_mutex, bool>* suspended,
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
