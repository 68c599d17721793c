/*
 * Ties this model's properties to numbered parameters and fills them from the device. Attaching
 * starts the timer, sends a first keep-alive and refreshes; each tick then repeats the keep-alive
 * and reads the input mute. In refresh, a failed stage leaves its properties as they were and the
 * next stage still runs.
 */
#include "ZelbinUsb.h"

#include "EchoGuard.h"

#include <algorithm>

namespace
{
constexpr std::uint8_t highPassParameter = 1, enabledParameter = 3, levelParameter = 4, param5Parameter = 5;
constexpr std::uint8_t keepAliveParameter = 6, inputMuteParameter = 8;

// Used in both directions: a choice of 2 is sent as 1, and a byte of 2 read from the device is
// stored as 1.
std::uint8_t cappedHighPass (int value) { return static_cast<std::uint8_t> (std::clamp (value, 0, 1)); }
} // namespace

ZelbinUsb::ZelbinUsb (HidDevices& hub, int processingActive, int keepAliveMode)
    : UsbMicrophone (hub), enhancers (hub, &targetDeviceId, &ostrelFxSettings, &ostrelFx, 1), pollMode (keepAliveMode)
{
    highPass.changed.connect ([this] (const HighPassFiltrable& v)
    {
        if (! refreshing)
            setParameter (highPassParameter, cappedHighPass (static_cast<int> (v)));
    });
    sendChanges (param5Switch, param5Parameter);
    sendInputMuteChanges (inputMute, inputMuteParameter);
    sendChanges (levelSetting, enabledParameter, levelParameter);
    finishConstruction (processingActive);
}

ZelbinUsb::~ZelbinUsb()
{
    // The timer has to stop while this class's tick still exists; the base destructor would be too
    // late for that.
    stopPolling();
}

bool ZelbinUsb::sendKeepAlive()
{
    if (pollMode != -1)
        keepAlive.stamp();
    return sendKeepAliveParameter (pollMode, keepAliveParameter);
}

void ZelbinUsb::attach()
{
    enhancers.active.set (true);
    // Started whatever pollMode is, since the input mute needs polling even without a keep-alive.
    startPolling (tickIntervalMs);
    sendKeepAlive();
    refresh();
}

void ZelbinUsb::detach()
{
    enhancers.active.set (false);
}

void ZelbinUsb::refresh()
{
    const EchoGuard guard (refreshing);
    pollDevice (true);

    std::uint8_t enabledByte = 0, levelByte = 0;
    // Both reads must succeed before either is stored, so the switch and its level always come
    // from the same refresh.
    if (getParameter (enabledParameter, enabledByte) && getParameter (levelParameter, levelByte))
    {
        levelSetting.enabled.set (enabledByte == 1);
        levelSetting.level.set (levelByte);
    }

    std::uint8_t highPassByte = 0;
    if (getParameter (highPassParameter, highPassByte))
    {
        highPass.set (static_cast<HighPassFiltrable> (cappedHighPass (highPassByte)));
        // Parameter 5 isn't read; the switch just returns to off, and the guard keeps that from
        // being sent.
        param5Switch.set (false);
    }
}

bool ZelbinUsb::pollDevice (bool applyNow)
{
    return pollInputMute (inputMute, inputMuteParameter, applyNow);
}

void ZelbinUsb::tick()
{
    sendKeepAlive();
    pollDevice (false);
}
