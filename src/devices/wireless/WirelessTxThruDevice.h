#pragma once

#include "WirelessButtonMode.h"
#include "WirelessGainAssist.h"
#include "WirelessHpf.h"
#include "WirelessLEDsBrightness.h"
#include "WirelessLavGain.h"
#include "WirelessQuibrelLockMute.h"
#include "WirelessRecMode.h"
#include "WirelessTimeoutEnabled.h"
#include "WirelessTxDevice.h"

#include <devices/CompactTransmitterStatus.h>
#include <devices/TransmitterStatus.h>

/** A transmitter linked by radio to a receiver, shown and edited like a directly connected one. It
    targets the receiver's HID device (the receiver links its target to its own) and reaches its
    transmitter channel c (0 or 1) through it: settings go out relayed through command 13 + c, apart from
    gain assist (22 + c), high-pass (43 + c) and time-out (41 + c), which the receiver takes directly;
    values come from the receiver's status record of the channel (get 11 + c), or from its compact
    status ('U') for receivers that report that way.

    It never polls by itself: its `active` stays false and the receiver's poll, on the receiver's timer
    thread, calls poll and readTransmitterName (or pollCompact) and reports whether the transmitter is
    reachable (`connected`). Applies run on the message thread under the refresh guard. Its packet size
    is the receiver's, which the receiver passes on after each target change. */
class WirelessTxThruDevice : public WirelessTxDevice,
                             public WirelessRecMode,
                             public WirelessButtonMode,
                             public WirelessQuibrelLockMute,
                             public WirelessGainAssist,
                             public WirelessLEDsBrightness,
                             public WirelessLavGain,
                             public WirelessHpf,
                             public WirelessTimeoutEnabled
{
public:
    /** A failed status read starts a window in which even good reads are ignored. */
    static constexpr std::int64_t failureWindowMs = 1150;
    static constexpr std::int64_t compactFailureWindowMs = 750;
    /** With periodicClear, the clear command follows this many successful polls after the last one. */
    static constexpr int pollsBetweenClears = 60;

    WirelessTxThruDevice (HidDevices& registry, int channel);
    ~WirelessTxThruDevice() override;

    /** The transmitter is reachable; set by the receiver's poll update. */
    LocalProperty<bool> connected { false };
    /** The serial number as unsigned decimal text; "FFFFFFFF" under the compact status. */
    LocalProperty<juce::String> serialText;
    LocalProperty<FirmwareVersion> firmwareVersion { FirmwareVersion { 255, 255, 255 } };
    /** While true no status is applied; becoming true tells the receiver to hold the transmitter. */
    LocalProperty<bool> statusHold { false };
    /** Of the linked transmitter; 0 = none. */
    LocalProperty<std::uint16_t> transmitterProductId { 0 };
    LocalProperty<WirelessDevice::NoiseReductionMode> noiseReductionMode {};

    /** Resend the clear command every 61st successful poll; set by the owning receiver's model before
        its first poll. */
    bool periodicClear = false;
    /** The last status lacked serial number or firmware version, so the name is not read. Written by
        the polls, read by the name read; any thread. */
    std::atomic<bool> statusIncomplete { false };
    /** A user change of this object went out since the last status; any thread. */
    std::atomic<bool> pendingChange { false };

    int getChannel() const { return channel; }

    /** Reads the channel's status record; the update runs now when synchronous, else on the message
        thread. False on a failed or ignored read and for an empty channel. */
    bool poll (bool synchronous) override;
    /** Reading is the receiver poll's; nothing here. */
    void refresh() override;
    /** Reads the transmitter's name unless the last status was incomplete (then true at once); the name
        is set on the message thread. */
    bool readTransmitterName();
    /** The compact status of the channel; the update runs now when synchronous, else on the message
        thread. */
    bool pollCompact (bool synchronous);

    void sendName (const juce::String& newName) override;
    void sendCommand1Value (std::uint32_t value) override;
    /** Guarded: true without sending. */
    bool sendCommand6 (std::uint8_t value) override;

private:
    static std::int64_t nowMs();
    bool insideFailureWindow (std::int64_t windowMs) const;
    void applyStatus (const TransmitterStatus& status);
    void applyCompactStatus (const CompactTransmitterStatus& status);
    bool takePendingChanges();
    void holdChanged (bool hold);
    void noiseReductionChanged (WirelessDevice::NoiseReductionMode newMode);

    std::uint8_t relayCode() const { return static_cast<std::uint8_t> (13 + channel); }

    const int channel;

    // The receiver's poll (its timer thread, or the message thread in its refresh); the message thread
    // clears noTransmitterSent when `connected` changes.
    std::atomic<std::int64_t> lastFailureMs { 0 }; // steady clock; 0 = no failure yet
    std::atomic<bool> noTransmitterSent { false };
    std::atomic<int> pollCounter { 0 };
    std::atomic<std::uint16_t> lastProductId { 0 };

    sigslot::scoped_connection holdConnection, noiseReductionConnection, connectedConnection;

    JUCE_DECLARE_NON_COPYABLE (WirelessTxThruDevice)
};
