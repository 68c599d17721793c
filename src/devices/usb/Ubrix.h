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

/** The device object of the two-input USB audio device (product 35): channel mode, and per input a
    high-pass, a level control and a processing chain. Level changes are sent by a 50 ms timer, the
    latest value once per tick, so a slider drag does not flood the device; the same timer sends the
    keep-alive every second.

    Threads: the message thread for everything but the timer callback. The timer reads the device only
    through the claim, which changes only while the timer is stopped, and the pending levels. */
class Ubrix : public CommsTargeteable, private juce::HighResolutionTimer
{
public:
    /** The device's channel mode number; mode 2 has no second input. */
    enum class ChannelModeType : std::int32_t {};
    static constexpr ChannelModeType singleInputMode { 2 };
    static constexpr int tickIntervalMs = 50;
    static constexpr std::uint32_t setReplyBudgetMs = 250;

    /** processingActive 1 switches both processing blocks on; pollMode -1 sends no keep-alive,
        otherwise its low byte is the keep-alive value. */
    Ubrix (HidDevices& hub, int processingActive, int pollMode);
    ~Ubrix() override;

    LocalProperty<ChannelModeType> channelMode {};
    LocalProperty<HighPassFiltrable> highPass {};
    LocalProperty<HighPassFiltrable> highPass2 {};
    OstrelFxSettings ostrelFxSettings;  // processing of input 1
    OstrelFxSettings ostrelFxSettings2; // processing of input 2
    LevelSetting levelSetting;
    LevelSetting levelSetting2;
    OstrelFx ostrelFx;                  // blocks 0..3
    OstrelFx ostrelFx2;                 // blocks 4..7

    /** A set waits 250 ms for its acknowledgement, a get 2000 ms. */
    bool setParameter (std::uint8_t id, std::uint8_t value);
    bool getParameter (std::uint8_t id, std::uint8_t& value);
    /** Reads all seven settings; stores them only when every read succeeded. */
    void refresh();
    bool sendKeepAlive();

    bool isPolling() const { return isTimerRunning(); }

private:
    void onTargetChanged (int id);
    void onChannelModeChanged (ChannelModeType mode);
    void hiResTimerCallback() override;
    void bindProcessing (OstrelFxSettings& settings, OstrelFx& block);
    void unbindProcessing (OstrelFxSettings& settings, OstrelFx& block);

    UsbMicrophoneClaim claim;
    bool refreshing = false; // message thread: echo guard while device values are stored

    // A level waiting for the timer, or noLevel. Stored by the level handlers on the message thread,
    // taken by the timer with an exchange; wider than a level so that every level byte can wait.
    static constexpr int noLevel = -1;
    std::atomic<int> pendingLevel { noLevel };
    std::atomic<int> pendingLevel2 { noLevel };

    KeepAliveClock keepAlive;
    const int pollMode;

    JUCE_DECLARE_NON_COPYABLE (Ubrix)
};
