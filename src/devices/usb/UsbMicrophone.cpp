/*
 * A change of the target id drives the object: onTargetChanged stops the timer, moves the claim
 * and calls the model's attach or detach. Local changes run from the property handlers through
 * setParameter to the claimed device, and polled mute values come back through
 * applyOnMessageThread. Storing a device value fires the same handlers, so refreshing and
 * applyingPolledMute tell them not to send it out again.
 */
#include "UsbMicrophone.h"

#include "EchoGuard.h"
#include "UsbMicParameters.h"

UsbMicrophone::UsbMicrophone (HidDevices& hub) : CommsTargeteable (hub), ostrelFx (hub, 0)
{
    targetDeviceId.changed.connect ([this] (const int& id) { onTargetChanged (id); });
}

UsbMicrophone::~UsbMicrophone()
{
    // A running tick uses the claim and the weak reference, both given up below, so the timer has
    // to be stopped before them.
    stopPolling();
    unbindBothWays (ostrelFxSettings.compressor, ostrelFx.compressor);
    unbindBothWays (ostrelFxSettings.noiseGate, ostrelFx.noiseGate);
    unbindBothWays (ostrelFxSettings.veylaExciter, ostrelFx.veylaExciter);
    unbindBothWays (ostrelFxSettings.dunmor, ostrelFx.dunmor);
    // From here the weak references yield null, which turns mute tasks still waiting in the
    // message queue into no-ops.
    masterReference.clear();
    claim.release();
}

void UsbMicrophone::finishConstruction (int processingActive)
{
    bindBothWays (ostrelFxSettings.compressor, ostrelFx.compressor);
    bindBothWays (ostrelFxSettings.noiseGate, ostrelFx.noiseGate);
    bindBothWays (ostrelFxSettings.veylaExciter, ostrelFx.veylaExciter);
    bindBothWays (ostrelFxSettings.dunmor, ostrelFx.dunmor);
    ostrelFx.active.set (processingActive == 1);
}

bool UsbMicrophone::setParameter (std::uint8_t id, std::uint8_t value)
{
    return setUsbMicParameter (hidDevices, claim.target(), id, value);
}

void UsbMicrophone::sendChanges (LocalProperty<bool>& flag, std::uint8_t parameterId)
{
    flag.changed.connect ([this, parameterId] (const bool& v)
    {
        if (! refreshing)
            setParameter (parameterId, v ? 1 : 0);
    });
}

void UsbMicrophone::sendChanges (LocalProperty<HighPassFiltrable>& highPass, std::uint8_t parameterId)
{
    highPass.changed.connect ([this, parameterId] (const HighPassFiltrable& v)
    {
        if (! refreshing)
            setParameter (parameterId, static_cast<std::uint8_t> (v));
    });
}

void UsbMicrophone::sendChanges (LevelSetting& level, std::function<void (bool)> sendEnabled,
                                 std::function<void (std::uint8_t)> sendLevel)
{
    // The setting is captured by reference and its level is read when the switch changes, not when
    // the handler is wired, so it must live as long as this object.
    level.enabled.changed.connect ([this, &level, sendEnabled, sendLevel] (const bool& v)
    {
        if (refreshing)
            return;
        // The level goes first so the microphone doesn't come on with an older one. Switching off
        // sends the switch alone.
        if (v)
            sendLevel (level.level.get());
        sendEnabled (v);
    });
    level.level.changed.connect ([this, sendLevel] (const std::uint8_t& v)
    {
        if (! refreshing)
            sendLevel (v);
    });
}

void UsbMicrophone::sendChanges (LevelSetting& level, std::uint8_t enabledParameter, std::uint8_t levelParameter)
{
    sendChanges (
        level, [this, enabledParameter] (bool on) { setParameter (enabledParameter, on ? 1 : 0); },
        [this, levelParameter] (std::uint8_t value) { setParameter (levelParameter, value); });
}

void UsbMicrophone::sendInputMuteChanges (LocalProperty<bool>& mute, std::uint8_t parameterId)
{
    mute.changed.connect ([this, parameterId] (const bool& v)
    {
        if (refreshing || applyingPolledMute)
            return;
        // A reading of 0 may already be queued when the user switches the mute on; without this
        // flag it would switch the mute off again.
        muteChangePending.store (true);
        setParameter (parameterId, v ? 1 : 0);
    });
}

bool UsbMicrophone::pollInputMute (LocalProperty<bool>& mute, std::uint8_t parameterId, bool applyNow)
{
    // The blocking exchange runs on the calling thread, so a tick doesn't hold up the message
    // thread; only the store is handed over.
    std::uint8_t value = 0;
    if (! getParameter (parameterId, value))
        return false;

    // The weak reference keeps a late task from reaching a microphone that is gone, and mute with it.
    applyOnMessageThread<UsbMicrophone> (getWeakReference(), applyNow, [value, &mute] (UsbMicrophone& self)
    {
        // The exchange also clears the flag, so one local change costs one reading and the next
        // poll applies again.
        if (self.muteChangePending.exchange (false))
            return; // read before the local change was sent
        // The store calls the handler from sendInputMuteChanges. Unguarded, it would send the
        // value back and raise muteChangePending, dropping the following reading.
        const EchoGuard guard (self.applyingPolledMute);
        mute.set (value == 1);
    });
    return true;
}

bool UsbMicrophone::sendKeepAliveParameter (int pollMode, std::uint8_t parameterId)
{
    // Tested before the mask, which would turn -1 into the valid value 255. A pollMode of 257
    // sends 1.
    if (pollMode == -1)
        return false;
    return setParameter (parameterId, static_cast<std::uint8_t> (pollMode & 0xFF));
}

bool UsbMicrophone::getParameter (std::uint8_t id, std::uint8_t& value)
{
    return getUsbMicParameter (hidDevices, claim.target(), id, value);
}

void UsbMicrophone::onTargetChanged (int id)
{
    stopPolling();
    // The processing block follows each new id, even one whose product this model then declines,
    // and has it before attach runs.
    ostrelFx.targetDeviceId.assign (id);

    if (claim.retarget (hidDevices, id, [this] (std::uint16_t productId) { return attachesTo (productId); }))
        attach();
    else
        detach();
}
