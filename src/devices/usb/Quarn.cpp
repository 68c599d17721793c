/*
 * Ties the microphone's switches and level to properties in both directions. Property changes go
 * out as parameters; each tick reads the switches back and hands them to the message thread, where
 * applyPolledValues stores them. localChangePending links the two paths: setParameter raises it
 * and the next apply consumes it. The level is read only by refresh.
 */
#include "Quarn.h"

#include "EchoGuard.h"

namespace
{
constexpr std::uint8_t padParameter = 0, highPassParameter = 1, hfBoostParameter = 2, enabledParameter = 3;
constexpr std::uint8_t levelParameter = 4, param5Parameter = 5, param6Parameter = 6, keepAliveParameter = 7;
} // namespace

Quarn::Quarn (HidDevices& hub, int processingActive, int keepAliveMode) : UsbMicrophone (hub), pollMode (keepAliveMode)
{
    sendChanges (pad, padParameter);
    sendChanges (hfBoost, hfBoostParameter);
    sendChanges (param6Switch, param6Parameter);
    sendChanges (param5Switch, param5Parameter);
    sendChanges (highPass, highPassParameter);
    sendChanges (levelSetting, enabledParameter, levelParameter);
    finishConstruction (processingActive);
}

Quarn::~Quarn()
{
    // Stopped here and not left to the base class: tick() is overridden in this class and uses
    // members that are gone once this destructor has finished.
    stopPolling();
}

bool Quarn::setParameter (std::uint8_t id, std::uint8_t value)
{
    // Each poll begins with a keep-alive; if that raised the flag too, polls would throw away
    // their own values.
    if (id != keepAliveParameter)
        localChangePending.store (true);
    return UsbMicrophone::setParameter (id, value);
}

bool Quarn::sendKeepAlive()
{
    return sendKeepAliveParameter (pollMode, keepAliveParameter);
}

void Quarn::attach()
{
    refresh();
    startPolling (tickIntervalMs);
}

void Quarn::refresh()
{
    const EchoGuard guard (refreshing);
    const bool polled = pollDevice (true);
    std::uint8_t enabledByte = 0, levelByte = 0;
    // A failed read leaves the level setting and param5Switch as they were.
    if (! polled || ! getParameter (enabledParameter, enabledByte) || ! getParameter (levelParameter, levelByte))
        return;
    levelSetting.enabled.set (enabledByte == 1);
    levelSetting.level.set (levelByte);
    param5Switch.set (false);
}

bool Quarn::pollDevice (bool applyNow)
{
    sendKeepAlive();
    std::uint8_t enabledByte = 0, padByte = 0, highPassByte = 0, switchByte = 0, boostByte = 0;
    if (! getParameter (enabledParameter, enabledByte) || ! getParameter (padParameter, padByte)
        || ! getParameter (highPassParameter, highPassByte) || ! getParameter (param6Parameter, switchByte)
        || ! getParameter (hfBoostParameter, boostByte))
        return false;
    // The bytes are captured by copy because the function may run after this call has returned.
    applyOnMessageThread<Quarn> (getWeakReference(), applyNow, [=] (Quarn& self)
                                 { self.applyPolledValues (padByte, highPassByte, switchByte, boostByte); });
    return true;
}

void Quarn::applyPolledValues (std::uint8_t padByte, std::uint8_t highPassByte, std::uint8_t switchByte, std::uint8_t boostByte)
{
    // Reading and clearing are one step: three sets before an apply cost one poll, and the
    // following one is stored again.
    if (localChangePending.exchange (false))
        return; // the poll may have read the device before a local change reached it
    const EchoGuard guard (refreshing);
    pad.set (padByte == 1);
    highPass.set (static_cast<HighPassFiltrable> (highPassByte));
    param6Switch.set (switchByte == 1);
    hfBoost.set (boostByte == 1);
}
