/*
 * Turns one receiver channel's status into property values, and property edits into commands to
 * the receiver. A poll reads and checks the status on its caller's thread, then passes a copy to
 * an apply step, which sets the values under the refresh guard so that they are not sent back.
 * Edits that raise a pending flag make the next apply drop its status, since that status may have
 * been read before the edit arrived. The failure time, product id and completeness flag link the
 * polls with each other and with the name read.
 */
#include "WirelessTxThruDevice.h"

#include <devices/WirelessPackets.h>

#include <juce_events/juce_events.h>

#include <chrono>

namespace
{
constexpr std::uint8_t statusCommand = 11;     // + channel
constexpr std::uint8_t nameCommand = 15;       // + channel
constexpr std::uint8_t clearCommand = 26;      // + channel
constexpr std::uint8_t noiseReductionCommand = 81;

using Brightness = WirelessDevice::LEDsBrightnessType;

// Decides in applyStatus how a record is read: both classes read recording mode C, and class A
// alone allows the recording link.
bool isProductClassA (std::uint16_t productId)
{
    return productId == 30 || productId == 41 || productId == 45;
}

// These products do not send A, and they alone have high-pass and time-out taken from the status.
bool isProductClassB (std::uint16_t productId)
{
    return productId == 86 || productId == 95 || productId == 99;
}

// The one product whose status carries no button-mode flag B: it reads as set.
constexpr std::uint16_t productWithoutFlagB = 99;
} // namespace

// The channel is worked into each block's command code: channel 1 relays through 14, while its
// gain assist goes out as 23.
WirelessTxThruDevice::WirelessTxThruDevice (HidDevices& registry, int c)
    : WirelessTxDevice (registry),
      WirelessRecMode (this, 4, 27, 33, static_cast<std::uint8_t> (13 + c), true),
      WirelessButtonMode (this, 1, nullptr, 29, 23, static_cast<std::uint8_t> (13 + c), true),
      WirelessQuibrelLockMute (this, static_cast<std::uint8_t> (13 + c)),
      WirelessGainAssist (this, static_cast<std::uint8_t> (22 + c)),
      WirelessLEDsBrightness (this, 26, static_cast<std::uint8_t> (13 + c), true),
      WirelessLavGain (this, 8, static_cast<std::uint8_t> (13 + c), true),
      WirelessHpf (this, c),
      WirelessTimeoutEnabled (this, c),
      channel (c)
{
    holdConnection = statusHold.changed.connect ([this] (bool hold) { holdChanged (hold); });
    noiseReductionConnection = noiseReductionMode.changed.connect ([this] (WirelessDevice::NoiseReductionMode newMode)
    {
        noiseReductionChanged (newMode);
    });
    // A change of reachability lets an empty channel be sent the clear command once more.
    connectedConnection = connected.changed.connect ([this] (bool) { noTransmitterSent = false; });
}

WirelessTxThruDevice::~WirelessTxThruDevice()
{
    stopPolling();
}

std::int64_t WirelessTxThruDevice::nowMs()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // 0 stands for "no failure yet", so a failure is never stored as 0.
    return std::max<std::int64_t> (1, std::chrono::duration_cast<std::chrono::milliseconds> (since).count());
}

bool WirelessTxThruDevice::insideFailureWindow (std::int64_t windowMs) const
{
    // Loaded once, so the zero test and the subtraction see the same failure. With a window of
    // 1150, a failure at 5000 rules out reads up to 6149.
    const auto last = lastFailureMs.load();
    return last != 0 && nowMs() - last < windowMs;
}

bool WirelessTxThruDevice::poll (bool synchronous)
{
    std::uint8_t record[WirelessPackets::longPacketSize - 2] {};
    // The buffer fits the longest packet less two bytes, so the packet size must never exceed
    // longPacketSize.
    const int length = getPacketSize() - 2;
    if (! sendGetCommand (static_cast<std::uint8_t> (statusCommand + channel), record, length, 0))
    {
        // Each failure starts the window anew, so reads count again only when 1150 ms have passed
        // since the last one.
        lastFailureMs = nowMs();
        return false;
    }

    // A link that just failed stays unreachable for a while, so a flapping radio does not flip it.
    if (insideFailureWindow (failureWindowMs))
        return false;

    const auto status = TransmitterStatus::parse (record, static_cast<std::size_t> (length));
    lastProductId = status.productId;

    const std::uint8_t zero = 0;
    if (! status.hasTransmitter())
    {
        // The exchange lets the first empty status send the clear and holds back the following
        // ones until `connected` changes.
        if (! noTransmitterSent.exchange (true))
            sendSetCommand (static_cast<std::uint8_t> (clearCommand + channel), &zero, 1, 0);
        return false;
    }

    if (periodicClear)
    {
        // Sixty polls raise the counter from 0 to 60 and the next one sends, so the clear goes out
        // on polls 61, 122 and so on.
        if (pollCounter < pollsBetweenClears)
        {
            ++pollCounter;
        }
        else
        {
            pollCounter = 0;
            sendSetCommand (static_cast<std::uint8_t> (clearCommand + channel), &zero, 1, 0);
        }
    }

    // Set by the poll itself rather than in the apply, so a name read right after it already sees
    // the new state.
    statusIncomplete = status.firmwareVersion == FirmwareVersion {} || status.serialNumber == 0;

    if (synchronous)
    {
        applyStatus (status);
    }
    else
    {
        // The object may be gone when the call runs, hence the weak reference; the status is
        // copied because this call's locals are gone by then.
        juce::MessageManager::callAsync ([weak = getWeakReference(), status]
        {
            if (auto* self = dynamic_cast<WirelessTxThruDevice*> (weak.get()))
                self->applyStatus (status);
        });
    }
    return true;
}

bool WirelessTxThruDevice::takePendingChanges()
{
    // Every flag is taken, whichever were set: the next status starts afresh.
    bool any = WirelessRecMode::pendingChange.exchange (false);
    // The exchange stands left of the || so that it runs even when `any` is already true; the
    // other way round, a flag could stay set and drop a later status as well.
    any = WirelessButtonMode::pendingChange.exchange (false) || any;
    any = WirelessQuibrelLockMute::pendingChange.exchange (false) || any;
    any = WirelessGainAssist::pendingChange.exchange (false) || any;
    any = WirelessLEDsBrightness::pendingChange.exchange (false) || any;
    any = WirelessLavGain::pendingChange.exchange (false) || any;
    any = WirelessHpf::pendingChange.exchange (false) || any;
    any = WirelessTimeoutEnabled::pendingChange.exchange (false) || any;
    any = pendingChange.exchange (false) || any;
    return any;
}

void WirelessTxThruDevice::applyStatus (const TransmitterStatus& status)
{
    // The flags are taken before the hold is looked at, so a hold does not keep them set for the
    // first status after it.
    if (takePendingChanges() || statusHold.get())
        return;

    const GuardScope scope (refreshGuard);

    const auto productId = status.productId;
    const bool classA = isProductClassA (productId);
    const bool classB = isProductClassB (productId);
    // Product 41 sets all three switches; 95 sets readsC alone; a product in neither class sets
    // sendsA alone.
    WirelessRecMode::readsC = classA || classB;
    WirelessRecMode::sendsA = ! classB;
    WirelessButtonMode::allowsRecordingLink = classA;
    if (productId == productWithoutFlagB)
        WirelessButtonMode::sendsB = false;

    WirelessRecMode::applyRead (status.recordingModeA, status.recordingModeB, status.recordingModeC);
    // Has to follow the recording mode's applyRead, because it is given the value that call leaves
    // behind.
    WirelessButtonMode::applyRead (status.buttonModeInput, productId == productWithoutFlagB ? 1 : status.lockMute,
                                   WirelessRecMode::value.get());
    batteryLevel.set (status.batteryLevel);
    command6Value.set (status.command6Value);
    WirelessLEDsBrightness::value.set (Brightness { status.ledBrightness });
    WirelessLavGain::value.set (status.lavalierGain);
    transmitterProductId.set (productId);
    WirelessGainAssist::mode.set (WirelessDevice::GainAssistMode { status.gainAssistMode });
    WirelessGainAssist::level.set (status.gainAssistLevel);
    // For other products these two keep the value they had.
    if (classB)
    {
        WirelessHpf::value.set (HighPassFiltrable { status.highPassSetting() });
        WirelessTimeoutEnabled::value.set (status.timeoutEnabled());
    }
    WirelessQuibrelLockMute::value.set (status.lockMute != 0);
    serialText.set (juce::String (status.serialNumber));
    firmwareVersion.set (status.firmwareVersion);
}

void WirelessTxThruDevice::refresh()
{
}

bool WirelessTxThruDevice::readTransmitterName()
{
    if (statusIncomplete)
        return true;

    juce::String nameRead;
    if (! readName (nameRead, static_cast<std::uint8_t> (nameCommand + channel)))
        return false;

    // Two receivers report their transmitters under the kit's own name.
    const auto productId = lastProductId.load();
    if (productId == 95 && nameRead == "Penrik")
        nameRead = "Penrik TX";
    else if ((productId == 86 || productId == 95) && nameRead == "Kestal")
        nameRead = "Kestal TX";

    juce::MessageManager::callAsync ([weak = getWeakReference(), nameRead]
    {
        if (auto* self = weak.get())
        {
            // sendName does nothing under the guard, so the name just read cannot be written back
            // through it.
            const GuardScope scope (self->refreshGuard);
            self->name.set (nameRead);
        }
    });
    return true;
}

bool WirelessTxThruDevice::pollCompact (bool synchronous)
{
    WirelessLEDsBrightness::alternateEncoding = true;

    CompactTransmitterStatus status;
    if (! queryCompactTransmitterStatus (getRegistry(), getExchangeTarget(), channel, status))
    {
        // Both kinds of poll share this time, but the compact one ignores reads for 750 ms instead
        // of 1150.
        lastFailureMs = nowMs();
        return false;
    }
    if (insideFailureWindow (compactFailureWindowMs) || ! status.hasTransmitter())
        return false;

    // The device is told to leave a mode it should not be in; this status still shows that mode, and
    // the next one brings what the device then holds.
    if (! status.noiseReductionModeIsValid())
    {
        const std::uint8_t off = 0;
        // This command counts channels from 1, so channel 0 is sent as 1.
        sendSetCommand (noiseReductionCommand, &off, 1, static_cast<std::uint8_t> (channel + 1));
    }

    statusIncomplete = true; // no serial number in this status

    if (synchronous)
    {
        applyCompactStatus (status);
    }
    else
    {
        juce::MessageManager::callAsync ([weak = getWeakReference(), status]
        {
            if (auto* self = dynamic_cast<WirelessTxThruDevice*> (weak.get()))
                self->applyCompactStatus (status);
        });
    }
    return true;
}

void WirelessTxThruDevice::applyCompactStatus (const CompactTransmitterStatus& status)
{
    // Three flags count here; one raised by another settings block neither drops this status nor
    // is cleared by it.
    bool any = WirelessGainAssist::pendingChange.exchange (false);
    any = WirelessLEDsBrightness::pendingChange.exchange (false) || any;
    any = pendingChange.exchange (false) || any;
    if (any || statusHold.get())
        return;

    const GuardScope scope (refreshGuard);
    WirelessRecMode::readsC = false;
    WirelessRecMode::sendsA = false;
    WirelessButtonMode::allowsRecordingLink = false;

    // Without a brightness in the status the shown one stays.
    if (const auto brightness = status.ledBrightness())
        WirelessLEDsBrightness::value.set (Brightness { *brightness });
    transmitterProductId.set (CompactTransmitterStatus::productId);
    noiseReductionMode.set (WirelessDevice::NoiseReductionMode { status.noiseReductionMode });
    batteryLevel.set (status.batteryLevel);
    serialText.set ("FFFFFFFF");
    firmwareVersion.set (status.firmwareVersion);
}

void WirelessTxThruDevice::holdChanged (bool hold)
{
    // The end of a hold sends nothing; it just lets the next status be applied.
    if (! hold)
        return;
    stopPolling();
    const std::uint8_t on = 1;
    sendSetCommand (relayCode(), &on, 1, WirelessPackets::relayStatusHold);
}

void WirelessTxThruDevice::noiseReductionChanged (WirelessDevice::NoiseReductionMode newMode)
{
    if (refreshGuard)
        return;
    // Raised before the send, so that a status still carrying the old mode is dropped rather than
    // shown over the user's choice.
    pendingChange = true;
    const auto byte = static_cast<std::uint8_t> (newMode);
    sendSetCommand (noiseReductionCommand, &byte, 1, static_cast<std::uint8_t> (channel + 1));
}

void WirelessTxThruDevice::sendName (const juce::String& newName)
{
    if (! refreshGuard)
        writeName (newName, static_cast<std::uint8_t> (nameCommand + channel));
}

void WirelessTxThruDevice::sendCommand1Value (std::uint32_t value)
{
    if (refreshGuard)
        return;
    // Lowest byte first: 0x12345678 goes out as 78 56 34 12.
    const std::uint8_t bytes[4] { static_cast<std::uint8_t> (value), static_cast<std::uint8_t> (value >> 8),
                                  static_cast<std::uint8_t> (value >> 16), static_cast<std::uint8_t> (value >> 24) };
    sendSetCommand (relayCode(), bytes, 4, WirelessPackets::relayCommand1Value (channel));
}

bool WirelessTxThruDevice::sendCommand6 (std::uint8_t value)
{
    if (refreshGuard)
        return true;
    // A status read before the relayed value arrives would put the old one back, so the next one
    // is dropped.
    pendingChange = true;
    return sendSetCommand (relayCode(), &value, 1, WirelessPackets::relayCommand6Value);
}
