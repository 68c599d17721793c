#pragma once

#include "WirelessFeatureBlock.h"

/** A transmitter's recording mode, kept on the device as three flags A, B and C (one byte each, each
    with its own code). Mode 0: none set; 1: A and B; 2: A; 3: C. */
class WirelessRecMode : private WirelessFeatureBlock
{
public:
    WirelessRecMode (WirelessDevice* owner, std::uint8_t codeA, std::uint8_t codeB, std::uint8_t codeC,
                     std::uint8_t relayCode, bool relayed);

    LocalProperty<WirelessDevice::RecordingModeType> value {};
    /** Set before each flag is sent; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };
    /** The device has flag C; set by the owner (message thread). */
    bool readsC = false;
    /** Flag A is written when the mode changes; set by the owner (message thread). */
    bool sendsA = false;

    /** Reads B, A (and C) back under the guard; nothing changes unless every read succeeded. */
    void refresh();
    /** Sets the mode the three flags give (non-zero = set), when it differs. */
    void applyRead (std::uint8_t a, std::uint8_t b, std::uint8_t c);

private:
    void modeChanged (WirelessDevice::RecordingModeType mode);
    bool sendFlag (std::uint8_t code, bool on);

    const std::uint8_t codeA, codeB, codeC;
    sigslot::scoped_connection connection;
};
