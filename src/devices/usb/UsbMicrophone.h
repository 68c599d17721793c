#pragma once

#include "KeepAliveClock.h"
#include "OstrelFx.h"
#include "UsbMicrophoneClaim.h"

#include <devices/records/CommsTargeteable.h>
#include <devices/HighPassFiltrable.h>
#include <devices/LevelSetting.h>
#include <devices/records/OstrelFxSettings.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

/** What the single-input USB microphone objects share: the parameter exchange with the attached
    microphone, the claim on it, the on-board processing block bound both ways to the settings, and
    the poll timer. Each model says which products it attaches to and what attaching, detaching and a
    tick do.

    Threads: the message thread for everything but the tick, which runs on the timer's thread and
    posts what it read. A target change stops the timer first, so the tick never sees the target or the
    claim change; the tick reads the target only through the claim. Derived destructors call
    stopPolling first. */
class UsbMicrophone : public CommsTargeteable, private juce::HighResolutionTimer
{
public:
    ~UsbMicrophone() override;

    OstrelFxSettings ostrelFxSettings; // the processing as the rest of the program sees it
    OstrelFx ostrelFx;                 // the microphone's on-board processing, channel 0

    /** One parameter exchange each, waiting up to 2000 ms; false when not attached. A model may
        note its own sets (the switches wired below send through it). */
    virtual bool setParameter (std::uint8_t id, std::uint8_t value);
    bool getParameter (std::uint8_t id, std::uint8_t& value);

    bool isPolling() const { return isTimerRunning(); }

protected:
    explicit UsbMicrophone (HidDevices& hub);

    /** Binds the settings to the block and switches it on when processingActive is 1; the last step of
        a derived constructor. */
    void finishConstruction (int processingActive);

    virtual bool attachesTo (std::uint16_t productId) const = 0;
    /** The device is claimed; read it and start what the model runs. */
    virtual void attach() = 0;
    /** No device of the model (the timer is stopped already). */
    virtual void detach() {}
    /** One timer tick, on the timer's thread. */
    virtual void tick() = 0;

    /** Sends each change of flag as parameter id (1 on, 0 off), except while refreshing. */
    void sendChanges (LocalProperty<bool>& flag, std::uint8_t parameterId);
    /** Sends each change of the high-pass choice as parameter id, except while refreshing. */
    void sendChanges (LocalProperty<HighPassFiltrable>& highPass, std::uint8_t parameterId);
    /** Sends each change of the level setting through the two senders, except while refreshing;
        switching it on sends the level first. */
    void sendChanges (LevelSetting& level, std::function<void (bool)> sendEnabled,
                      std::function<void (std::uint8_t)> sendLevel);
    /** The same through the switch's and the level's parameters. */
    void sendChanges (LevelSetting& level, std::uint8_t enabledParameter, std::uint8_t levelParameter);

    /** Sends each local change of mute as parameter id (not while refreshing or storing a polled
        value); a sent change drops the next polled value, which may have been read before it. */
    void sendInputMuteChanges (LocalProperty<bool>& mute, std::uint8_t parameterId);
    /** Reads the mute parameter id and stores it into mute on the message thread, now or posted
        (from the tick); false when the read fails. Any thread. */
    bool pollInputMute (LocalProperty<bool>& mute, std::uint8_t parameterId, bool applyNow);

    /** Sets the keep-alive parameter to pollMode's low byte; false without a keep-alive (pollMode -1).
        Any thread. */
    bool sendKeepAliveParameter (int pollMode, std::uint8_t parameterId);

    void startPolling (int intervalMs) { startTimer (intervalMs); }
    /** Stops the timer, waiting for a running tick. */
    void stopPolling() { stopTimer(); }

    /** The attached device, -1 when none; any thread. */
    int attachedDevice() const noexcept { return claim.target(); }

    bool refreshing = false; // message thread: echo guard while device values are stored
    KeepAliveClock keepAlive;

    const juce::WeakReference<UsbMicrophone>& getWeakReference() const { return weakThis; }

private:
    void onTargetChanged (int id);
    void hiResTimerCallback() override { tick(); }

    UsbMicrophoneClaim claim;
    bool applyingPolledMute = false;        // message thread: echo guard while a polled mute is stored
    std::atomic<bool> muteChangePending { false }; // a local mute change was sent; drop the next poll

    JUCE_DECLARE_WEAK_REFERENCEABLE (UsbMicrophone)
    const juce::WeakReference<UsbMicrophone> weakThis { this }; // copied by the tick's posted tasks
    JUCE_DECLARE_NON_COPYABLE (UsbMicrophone)
};

/** Runs apply on the message thread now or later; with a weak reference to the object so a late task
    does nothing once the object is gone. */
template <typename Model, typename Apply>
void applyOnMessageThread (const juce::WeakReference<UsbMicrophone>& weak, bool applyNow, Apply apply)
{
    auto task = [weak, apply]() mutable
    {
        if (auto* self = dynamic_cast<Model*> (weak.get()))
            apply (*self);
    };
    if (applyNow)
        task();
    else
        juce::MessageManager::callAsync (std::move (task));
}
