/*
 * Drives the two-input device: property handlers turn local changes into parameter writes, and
 * refresh loads the device's values back with refreshing set, so that the same handlers stay
 * silent. Switches, filters and the channel mode are written straight from their handlers, while
 * levels are parked in two atomics that the timer empties. A new target stops the timer, moves the
 * claim, refreshes and only then starts the timer again. Each input's processing settings are
 * bound to an OstrelFx block of their own.
 */
#include "Ubrix.h"

#include "EchoGuard.h"
#include "UsbMicParameters.h"

namespace
{
constexpr std::uint8_t channelModeParameter = 0;
constexpr std::uint8_t enabledParameter = 1, levelParameter = 2, highPassParameter = 3;
constexpr std::uint8_t highPass2Parameter = 4, enabled2Parameter = 5, level2Parameter = 6;
constexpr std::uint8_t keepAliveParameter = 7;
constexpr std::uint16_t productId = 35;
} // namespace

Ubrix::Ubrix (HidDevices& hub, int processingActive, int keepAliveMode)
    : CommsTargeteable (hub), ostrelFx (hub, 0), ostrelFx2 (hub, 1), pollMode (keepAliveMode)
{
    targetDeviceId.changed.connect ([this] (const int& id) { onTargetChanged (id); });
    channelMode.changed.connect ([this] (const ChannelModeType& mode) { onChannelModeChanged (mode); });
    highPass.changed.connect ([this] (const HighPassFiltrable& v)
    {
        if (! refreshing)
            setParameter (highPassParameter, static_cast<std::uint8_t> (v));
    });
    highPass2.changed.connect ([this] (const HighPassFiltrable& v)
    {
        if (! refreshing)
            setParameter (highPass2Parameter, static_cast<std::uint8_t> (v));
    });

    const auto connectLevel = [this] (LevelSetting& setting, std::uint8_t enabledId, std::uint8_t levelId, std::atomic<int>& pending)
    {
        setting.enabled.changed.connect ([this, &setting, enabledId, levelId] (const bool& on)
        {
            if (refreshing)
                return;
            // Switching on sends the level first, so the input does not come on with an older
            // level still in the device. Switching off sends just the 0.
            if (on)
                setParameter (levelId, setting.level.get());
            setParameter (enabledId, on ? 1 : 0);
        });
        setting.level.changed.connect ([this, &pending] (const std::uint8_t& v)
        {
            // Overwrites a level that the timer has not taken yet: 10, 11 and 12 within one tick
            // send only 12.
            if (! refreshing)
                pending.exchange (v);
        });
    };
    connectLevel (levelSetting, enabledParameter, levelParameter, pendingLevel);
    connectLevel (levelSetting2, enabled2Parameter, level2Parameter, pendingLevel2);

    bindProcessing (ostrelFxSettings, ostrelFx);
    bindProcessing (ostrelFxSettings2, ostrelFx2);
    ostrelFx.active.set (processingActive == 1);
    ostrelFx2.active.set (processingActive == 1);
}

Ubrix::~Ubrix()
{
    // The timer goes first because its callback uses the claim, which is released last.
    stopTimer();
    unbindProcessing (ostrelFxSettings, ostrelFx);
    unbindProcessing (ostrelFxSettings2, ostrelFx2);
    claim.release();
}

void Ubrix::bindProcessing (OstrelFxSettings& settings, OstrelFx& block)
{
    bindBothWays (settings.compressor, block.compressor);
    bindBothWays (settings.noiseGate, block.noiseGate);
    bindBothWays (settings.veylaExciter, block.veylaExciter);
    bindBothWays (settings.dunmor, block.dunmor);
}

void Ubrix::unbindProcessing (OstrelFxSettings& settings, OstrelFx& block)
{
    // These pairs must mirror bindProcessing; a record added there needs its line here as well.
    unbindBothWays (settings.compressor, block.compressor);
    unbindBothWays (settings.noiseGate, block.noiseGate);
    unbindBothWays (settings.veylaExciter, block.veylaExciter);
    unbindBothWays (settings.dunmor, block.dunmor);
}

bool Ubrix::setParameter (std::uint8_t id, std::uint8_t value)
{
    return setUsbMicParameter (hidDevices, claim.target(), id, value, setReplyBudgetMs);
}

bool Ubrix::getParameter (std::uint8_t id, std::uint8_t& value)
{
    return getUsbMicParameter (hidDevices, claim.target(), id, value);
}

bool Ubrix::sendKeepAlive()
{
    // Only the low byte is sent, so a pollMode of 257 goes out as 1. The test for -1 is made in
    // the timer callback, not here.
    return setParameter (keepAliveParameter, static_cast<std::uint8_t> (pollMode & 0xFF));
}

void Ubrix::onChannelModeChanged (ChannelModeType mode)
{
    // While refreshing, the second input's enabled state comes from the device and must not be
    // derived from the mode.
    if (refreshing)
        return;
    setParameter (channelModeParameter, static_cast<std::uint8_t> (mode));
    levelSetting2.enabled.set (mode != singleInputMode); // its handler sends it
}

void Ubrix::onTargetChanged (int id)
{
    // The tick reads the target: it changes only while no tick runs.
    stopTimer();

    // Both blocks follow the target even when the claim below fails, as it does for a product
    // other than 35; the timer then stays stopped.
    ostrelFx.targetDeviceId.assign (id);
    ostrelFx2.targetDeviceId.assign (id);

    if (! claim.retarget (hidDevices, id, [] (std::uint16_t product) { return product == productId; }))
        return;

    refresh();
    keepAlive.makeDue();
    // Cleared before the timer starts, so a level still waiting for the previous device is not
    // sent to this one.
    pendingLevel = noLevel;
    pendingLevel2 = noLevel;
    startTimer (tickIntervalMs);
}

void Ubrix::refresh()
{
    const EchoGuard guard (refreshing);
    std::uint8_t mode = 0, on = 0, level = 0, on2 = 0, level2 = 0, filter = 0, filter2 = 0;
    // The first failed read ends the chain, so a silent device costs one 2000 ms wait instead of
    // seven.
    if (! getParameter (channelModeParameter, mode) || ! getParameter (enabledParameter, on)
        || ! getParameter (levelParameter, level) || ! getParameter (enabled2Parameter, on2)
        || ! getParameter (level2Parameter, level2) || ! getParameter (highPassParameter, filter)
        || ! getParameter (highPass2Parameter, filter2))
        return;

    channelMode.set (static_cast<ChannelModeType> (mode));
    highPass.set (static_cast<HighPassFiltrable> (filter));
    highPass2.set (static_cast<HighPassFiltrable> (filter2));
    // Only the byte 1 counts as on; any other value reads as off.
    levelSetting.enabled.set (on == 1);
    levelSetting.level.set (level);
    levelSetting2.enabled.set (on2 == 1);
    levelSetting2.level.set (level2);
}

void Ubrix::hiResTimerCallback()
{
    // Taking the level and leaving noLevel is one step, so a level stored meanwhile waits for the
    // next tick instead of being lost. As noLevel is -1, level 0 is still sent.
    if (const auto level = pendingLevel.exchange (noLevel); level != noLevel)
        setParameter (levelParameter, static_cast<std::uint8_t> (level));
    if (const auto level = pendingLevel2.exchange (noLevel); level != noLevel)
        setParameter (level2Parameter, static_cast<std::uint8_t> (level));

    // Stamped whether or not the send succeeded, so a failed keep-alive is not repeated on the
    // next 50 ms tick.
    if (pollMode != -1 && keepAlive.isDue())
    {
        sendKeepAlive();
        keepAlive.stamp();
    }
}
