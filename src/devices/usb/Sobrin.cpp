/*
 * Sends changes of the microphone's properties to it as parameters, and loads them from it when it
 * is attached. Settings are not polled, so a later change on the device shows only after another
 * refresh.
 */
#include "Sobrin.h"

#include "EchoGuard.h"

namespace
{
constexpr std::uint8_t padParameter = 0, highPassParameter = 1, hfBoostParameter = 2, enabledParameter = 3;
constexpr std::uint8_t levelParameter = 4, param5Parameter = 5, keepAliveParameter = 6;
} // namespace

Sobrin::Sobrin (HidDevices& hub, int processingActive, int keepAliveMode) : UsbMicrophone (hub), pollMode (keepAliveMode)
{
    sendChanges (pad, padParameter);
    sendChanges (hfBoost, hfBoostParameter);
    sendChanges (param5Switch, param5Parameter);
    sendChanges (highPass, highPassParameter);
    sendChanges (levelSetting, enabledParameter, levelParameter);
    finishConstruction (processingActive);
}

Sobrin::~Sobrin()
{
    stopPolling();
}

bool Sobrin::sendKeepAlive()
{
    return sendKeepAliveParameter (pollMode, keepAliveParameter);
}

void Sobrin::attach()
{
    if (pollMode != -1)
    {
        startPolling (tickIntervalMs);
        // Sent at once and not left to the first tick; the refresh below runs with or without a
        // timer.
        sendKeepAlive();
    }
    refresh();
}

void Sobrin::refresh()
{
    const EchoGuard guard (refreshing);
    std::uint8_t bytes[5] {};
    // The ids 0 to 4 double as indexes into bytes, so they must stay contiguous and the array must
    // hold levelParameter + 1 entries.
    for (std::uint8_t id = padParameter; id <= levelParameter; ++id)
        if (! getParameter (id, bytes[id]))
            return;
    pad.set (bytes[padParameter] == 1);
    highPass.set (static_cast<HighPassFiltrable> (bytes[highPassParameter]));
    hfBoost.set (bytes[hfBoostParameter] == 1);
    levelSetting.enabled.set (bytes[enabledParameter] == 1);
    levelSetting.level.set (bytes[levelParameter]);
    param5Switch.set (false);
}
