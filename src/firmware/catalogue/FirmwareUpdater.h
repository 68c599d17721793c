#pragma once

#include "FirmwareDataOTA.h"

#include <sync/Property_Base.h>

#include <cstdint>

/** The face every firmware updater shows the device session and the views: the device an update
    concerns, its state reports and the firmware source. So far without the update steps. Message
    thread. */
class FirmwareUpdater
{
public:
    enum class State : std::int32_t
    {
        Idle = 0,
        WaitingForFirmware = 1,
        Updating = 2,
        Installing = 3,
        Failed = 4,
        Succeeded = 5
    };

    /** firmware may be null (no firmware source). */
    explicit FirmwareUpdater (FirmwareDataOTA* firmware) : firmwareData (firmware) {}
    virtual ~FirmwareUpdater() = default;

    LocalProperty<int> deviceId { -1 };   // the device an update concerns; -1 for none
    sigslot::signal_base<sigslot::detail::null_mutex, State> stateChanged; // at every state change, first at the start
    sigslot::signal_base<sigslot::detail::null_mutex, State> finished;     // once when an update ends, with its outcome
    FirmwareDataOTA* const firmwareData;  // not owned

private:
    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdater)
};
