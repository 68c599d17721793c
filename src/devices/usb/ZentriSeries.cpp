/*
 * Mirrors a microphone's settings in properties whose handlers send each local change as a
 * numbered parameter. A new target id stops the timer, moves the claim, and on success sends the
 * keep-alive, a pending reset and then a refresh. While the timer runs, each tick calls the
 * virtual pollDevice, through which the input mute variant reads its extra setting. Device values
 * are stored under echo guards so the handlers don't send them back.
 */
#include "ZentriSeries.h"

#include "EchoGuard.h"
#include "UsbMicParameters.h"

namespace
{
constexpr std::uint8_t highPassParameter = 1;
constexpr std::uint8_t hfBoostParameter = 2;
constexpr std::uint8_t enabledParameter = 3;
constexpr std::uint8_t levelParameter = 4;
constexpr std::uint8_t param5Parameter = 5;
constexpr std::uint8_t keepAliveParameter = 6;
constexpr std::uint8_t inputMuteParameter = 8;
constexpr std::uint8_t resetParameter = 9;

bool attachesTo (std::uint16_t productId) { return productId == 51 || productId == 58 || productId == 62; }
} // namespace

ZentriSeries::ZentriSeries (HidDevices& hub, int processingActive, int keepAliveMode)
    : CommsTargeteable (hub), ostrelFx (hub, 0), pollMode (keepAliveMode)
{
    targetDeviceId.changed.connect ([this] (const int& id) { onTargetChanged (id); });
    highPass.changed.connect ([this] (const HighPassFiltrable& v)
    {
        if (! refreshing)
            setParameter (highPassParameter, static_cast<std::uint8_t> (v));
    });
    param5Switch.changed.connect ([this] (const bool& v)
    {
        if (! refreshing)
            setParameter (param5Parameter, v ? 1 : 0);
    });
    levelSetting.enabled.changed.connect ([this] (const bool& v)
    {
        if (refreshing)
            return;
        // With a level of 30, switching on sends parameter 4 as 30 and then parameter 3 as 1, so
        // the old level is never active in between. Switching off sends only parameter 3 as 0.
        if (v)
            setParameter (levelParameter, levelSetting.level.get());
        setParameter (enabledParameter, v ? 1 : 0);
    });
    levelSetting.level.changed.connect ([this] (const std::uint8_t& v)
    {
        if (! refreshing)
            setParameter (levelParameter, v);
    });
    // A reset changes settings on the microphone itself, so this path asks for a refresh to bring
    // the properties back in line.
    ostrelFxSettings.reset.connect ([this] { sendResetCommand (true); });

    bindBothWays (ostrelFxSettings.compressor, ostrelFx.compressor);
    bindBothWays (ostrelFxSettings.noiseGate, ostrelFx.noiseGate);
    bindBothWays (ostrelFxSettings.veylaExciter, ostrelFx.veylaExciter);
    bindBothWays (ostrelFxSettings.dunmor, ostrelFx.dunmor);
    ostrelFx.active.set (processingActive == 1);
}

ZentriSeries::~ZentriSeries()
{
    // Ticks use the claim and the weak reference, so they must have ended before either is given
    // up.
    stopPolling();
    unbindBothWays (ostrelFxSettings.compressor, ostrelFx.compressor);
    unbindBothWays (ostrelFxSettings.noiseGate, ostrelFx.noiseGate);
    unbindBothWays (ostrelFxSettings.veylaExciter, ostrelFx.veylaExciter);
    unbindBothWays (ostrelFxSettings.dunmor, ostrelFx.dunmor);
    claim.release();
    // Mute tasks still queued on the message thread find a null reference after this and do
    // nothing.
    masterReference.clear();
}

bool ZentriSeries::setParameter (std::uint8_t id, std::uint8_t value)
{
    return setUsbMicParameter (hidDevices, claim.target(), id, value);
}

bool ZentriSeries::getParameter (std::uint8_t id, std::uint8_t& value)
{
    return getUsbMicParameter (hidDevices, claim.target(), id, value);
}

void ZentriSeries::sendResetCommand (bool refreshAfter)
{
    // A device the registry doesn't know gets no exchange at all.
    if (! hidDevices.getDeviceInfo (claim.target()))
        return;
    // Without an acknowledgement the properties keep their values. The refresh is virtual, so a
    // derived model rereads its own settings too.
    if (setParameter (resetParameter, 0) && refreshAfter)
        refresh();
}

void ZentriSeries::sendKeepAlive()
{
    // Stamped before the exchange, which may wait up to 2000 ms for its reply.
    keepAlive.stamp();
    setParameter (keepAliveParameter, static_cast<std::uint8_t> (pollMode & 0xFF));
}

void ZentriSeries::onTargetChanged (int id)
{
    // The tick reads the target and the handle: both change only while no tick runs.
    stopPolling();

    // Assigned before the claim moves, because the refresh further down already polls the
    // processing block.
    ostrelFx.targetDeviceId.assign (id);

    if (claim.retarget (hidDevices, id, attachesTo))
    {
        // Without a keep-alive no timer runs either, so no tick reads the input mute.
        if (pollMode != -1)
        {
            // Sent ahead of startTimer, so this stamp can't coincide with a tick looking at the
            // clock.
            sendKeepAlive();
            startTimer (tickIntervalMs);
        }
        // The reset precedes the refresh below, which then reads the settings as the reset left
        // them; passing false avoids reading them twice.
        if (resetPending.get())
            sendResetCommand (false);
        refresh();
    }

    // Cleared even when the new target wasn't attached, so a request has to be made before the
    // target id that should receive it is set.
    resetPending.set (false);
}

void ZentriSeries::refresh()
{
    const EchoGuard guard (refreshing);
    ostrelFx.pollAll();
    // Runs inside the guard and applies at once, so a derived class's mute is stored before
    // refresh returns.
    pollDevice (true);

    std::uint8_t highPassByte = 0, enabledByte = 0, levelByte = 0;
    // The reads stop at the first failure, and nothing is stored until all three bytes are in. If
    // the level can't be read, the high-pass and the switch also stay as they were.
    if (! getParameter (highPassParameter, highPassByte) || ! getParameter (enabledParameter, enabledByte)
        || ! getParameter (levelParameter, levelByte))
        return;

    highPass.set (static_cast<HighPassFiltrable> (highPassByte));
    levelSetting.enabled.set (enabledByte == 1);
    levelSetting.level.set (levelByte);
    param5Switch.set (false);
}

bool ZentriSeries::pollDevice (bool)
{
    return true;
}

void ZentriSeries::hiResTimerCallback()
{
    pollDevice (false);
    // The mute is polled at every 500 ms tick, while the keep-alive goes out only when its clock
    // says so.
    if (keepAlive.isDue())
        sendKeepAlive();
}

// ---- with input mute

ZentriSeriesWithInputMute::ZentriSeriesWithInputMute (HidDevices& hub, int processingActive, int keepAliveMode)
    : ZentriSeries (hub, processingActive, keepAliveMode)
{
    inputMute.changed.connect ([this] (const bool& v)
    {
        if (refreshing || applyingPoll)
            return;
        // Marks readings taken before this change as outdated: a queued 0 would otherwise undo a
        // mute just switched on.
        localChangePending.store (true);
        setParameter (inputMuteParameter, v ? 1 : 0);
    });
}

ZentriSeriesWithInputMute::~ZentriSeriesWithInputMute()
{
    // Stopped here, while the pollDevice override and the members it uses still exist.
    stopPolling();
}

bool ZentriSeriesWithInputMute::pollDevice (bool applyNow)
{
    std::uint8_t value = 0;
    if (! getParameter (inputMuteParameter, value))
        return false;

    auto apply = [weak = getWeakReference(), value]
    {
        // The object may be destroyed between posting and running. The reference is to the base
        // class, hence the cast.
        if (auto* self = dynamic_cast<ZentriSeriesWithInputMute*> (weak.get()))
            self->applyPolledInputMute (value);
    };

    // The direct call is for callers already on the message thread, such as refresh; a tick must
    // post because the property belongs to that thread.
    if (applyNow)
        apply();
    else
        juce::MessageManager::callAsync (std::move (apply));
    return true;
}

void ZentriSeriesWithInputMute::applyPolledInputMute (std::uint8_t value)
{
    // A reading taken before a local change was sent may predate it.
    if (localChangePending.exchange (false))
        return;
    // The set below fires the handler from the constructor, which would otherwise send the value
    // back and mark it as a local change.
    const EchoGuard guard (applyingPoll);
    inputMute.set (value == 1);
}

// ---- with high-frequency boost

Nimsel::Nimsel (HidDevices& hub, int processingActive, int keepAliveMode)
    : ZentriSeries (hub, processingActive, keepAliveMode)
{
    hfBoost.changed.connect ([this] (const bool& v)
    {
        if (! refreshing)
            setParameter (hfBoostParameter, v ? 1 : 0);
    });
}

Nimsel::~Nimsel()
{
    stopPolling();
}

void Nimsel::refresh()
{
    // The base refresh drops its guard on return, so a second one is needed for the boost. The
    // boost is read even if the base gave up early.
    ZentriSeries::refresh();
    const EchoGuard guard (refreshing);
    std::uint8_t value = 0;
    if (getParameter (hfBoostParameter, value))
        hfBoost.set (value == 1);
}
