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

/** The device object of the sub-brand's USB microphones (products 51, 58 and 62). Mirrors the
    microphone's settings in observables, sends each local change as a parameter, reads the settings
    when attached, and while polling sends a keep-alive every second; owns the on-board processing
    block. Created detached by the device session, which then sets the target id.

    Threads: the message thread for everything but the timer callback, which polls on the timer's own
    thread and posts what it read. The timer reads the device only through the claim, which changes
    only while the timer is stopped. */
class ZentriSeries : public CommsTargeteable, private juce::HighResolutionTimer
{
public:
    static constexpr int tickIntervalMs = 500;

    /** processingActive 1 switches the processing block on; pollMode -1 means no timer and no
        keep-alive, otherwise its low byte is the keep-alive value. */
    ZentriSeries (HidDevices& hub, int processingActive, int pollMode);
    ~ZentriSeries() override;

    LocalProperty<bool> param5Switch { false };  // written on change, never read back
    LocalProperty<HighPassFiltrable> highPass {};
    LevelSetting levelSetting;
    OstrelFxSettings ostrelFxSettings;           // its reset signal resets the microphone
    LocalProperty<bool> resetPending { false };   // send the reset command once at the next attach
    OstrelFx ostrelFx;                            // the microphone's on-board processing, channel 0

    /** Reads the processing blocks and the settings; the settings apply all or nothing. */
    virtual void refresh();
    /** Reads what the user can change on the microphone; true when read (or nothing to read). */
    virtual bool pollDevice (bool applyNow);

    bool setParameter (std::uint8_t id, std::uint8_t value);
    bool getParameter (std::uint8_t id, std::uint8_t& value);
    /** Parameter 9; on an acknowledgement and when asked, a refresh. */
    void sendResetCommand (bool refreshAfter);
    void sendKeepAlive();

    bool isPolling() const { return isTimerRunning(); }

protected:
    /** Derived classes call it first in their destructors, so no tick runs into a half-destroyed
        object. Waits for a running tick. */
    void stopPolling() { stopTimer(); }

    bool refreshing = false; // message thread: echo guard while device values are stored
    const juce::WeakReference<ZentriSeries>& getWeakReference() const { return weakThis; }

private:
    void onTargetChanged (int id);
    void hiResTimerCallback() override;

    const int pollMode;
    KeepAliveClock keepAlive;
    UsbMicrophoneClaim claim;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZentriSeries)
    const juce::WeakReference<ZentriSeries> weakThis { this };
    JUCE_DECLARE_NON_COPYABLE (ZentriSeries)
};

/** A ZentriSeries microphone whose input mute the user can switch on the microphone: polled every
    tick. */
class ZentriSeriesWithInputMute : public ZentriSeries
{
public:
    ZentriSeriesWithInputMute (HidDevices& hub, int processingActive, int pollMode);
    ~ZentriSeriesWithInputMute() override;

    LocalProperty<bool> inputMute { false };

    bool pollDevice (bool applyNow) override;

private:
    void applyPolledInputMute (std::uint8_t value);

    bool applyingPoll = false;                     // message thread: echo guard while a poll applies
    std::atomic<bool> localChangePending { false }; // a local change was sent; drop the next poll
};

class Hadrel : public ZentriSeriesWithInputMute
{
public:
    using ZentriSeriesWithInputMute::ZentriSeriesWithInputMute;
};

class Pettar : public ZentriSeriesWithInputMute
{
public:
    using ZentriSeriesWithInputMute::ZentriSeriesWithInputMute;
};

/** The model with a high-frequency boost, read after the common settings. */
class Nimsel : public ZentriSeries
{
public:
    Nimsel (HidDevices& hub, int processingActive, int pollMode);
    ~Nimsel() override;

    LocalProperty<bool> hfBoost { false };

    void refresh() override;
};
