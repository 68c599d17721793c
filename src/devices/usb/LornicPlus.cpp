/*
 * Maps the larger microphone's controls to numbered parameters: a property change is written to
 * the device unless refresh() is filling the properties at that moment. Attaching starts polling,
 * polls once and then refreshes. Each poll sends the keep-alive and carries the device's level
 * into levelSetting on the message thread.
 */
#include "LornicPlus.h"

#include "EchoGuard.h"

namespace
{
constexpr std::uint8_t highPassParameter = 1, hfBoostParameter = 2, enabledParameter = 3, levelParameter = 4;
constexpr std::uint8_t param5Parameter = 5, keepAliveParameter = 6, triggerParameter = 10;
} // namespace

LornicPlus::LornicPlus (HidDevices& hub, int processingActive, int keepAliveMode, bool writesLevel)
    : UsbMicrophone (hub), pollMode (keepAliveMode), levelWritable (writesLevel)
{
    hfBoost.changed.connect ([this] (const bool& v)
    {
        if (! refreshing)
            setParameter (hfBoostParameter, v ? 1 : 0);
    });
    param5Switch.changed.connect ([this] (const bool& v)
    {
        if (! refreshing)
            setParameter (param5Parameter, v ? 1 : 0);
    });
    highPass.changed.connect ([this] (const HighPassFiltrable& v)
    {
        if (! refreshing)
            setParameter (highPassParameter, static_cast<std::uint8_t> (v));
    });
    levelSetting.enabled.changed.connect ([this] (const bool& v)
    {
        if (refreshing)
            return;
        // The level goes out ahead of the switch, so it is sent before the device is told to turn
        // on. With a writable level of 40, turning on writes parameter 4 = 40 and then 3 = 1;
        // turning off writes just 3 = 0.
        if (v && levelWritable)
            setParameter (levelParameter, levelSetting.level.get());
        setParameter (enabledParameter, v ? 1 : 0);
    });
    levelSetting.level.changed.connect ([this] (const std::uint8_t& v)
    {
        if (! refreshing && levelWritable)
            setParameter (levelParameter, v);
    });
    param10Trigger.connect ([this] { setParameter (triggerParameter, 0); });
    finishConstruction (processingActive);
}

LornicPlus::~LornicPlus()
{
    stopPolling();
}

bool LornicPlus::sendKeepAlive()
{
    // Only the low byte travels: a mode of 300 is sent as 44.
    return setParameter (keepAliveParameter, static_cast<std::uint8_t> (pollMode & 0xFF));
}

void LornicPlus::attach()
{
    if (pollMode != -1)
    {
        startPolling (tickIntervalMs);
        pollDevice (false);
    }
    refresh();
}

void LornicPlus::refresh()
{
    const EchoGuard guard (refreshing);
    std::uint8_t highPassByte = 0, enabledByte = 0, levelByte = 0;
    // All three values are read before the first property is set, so a failure cannot leave a mix
    // of old and new.
    if (! getParameter (highPassParameter, highPassByte) || ! getParameter (enabledParameter, enabledByte)
        || ! getParameter (levelParameter, levelByte))
        return;
    highPass.set (static_cast<HighPassFiltrable> (highPassByte));
    // This switch and param5Switch are not read from the device; they go back to false, and the
    // guard keeps that from being sent.
    hfBoost.set (false);
    levelSetting.enabled.set (enabledByte == 1);
    levelSetting.level.set (levelByte);
    param5Switch.set (false);
}

bool LornicPlus::pollDevice (bool applyNow)
{
    sendKeepAlive();
    std::uint8_t value = 0;
    // A failed read leaves the level property alone.
    if (! getParameter (levelParameter, value))
        return false;
    // No echo guard: with a writable level, a level changed on the microphone is written back once.
    applyOnMessageThread<LornicPlus> (getWeakReference(), applyNow, [value] (LornicPlus& self) { self.levelSetting.level.set (value); });
    return true;
}
