#pragma once

#include "WirelessFeatureBlock.h"

/** A transmitter's (variant 1) or receiver's (variant 0) button mode, kept on the device as flags A and
    B. On transmitters whose owner links it to their recording mode, button mode 3 moves the recording
    mode to 3 and leaving recording mode 3 moves the button mode off 3: a change of the linked mode
    re-reads the flags and, when the derived button mode differs, writes them again despite the guard. */
class WirelessButtonMode : private WirelessFeatureBlock
{
public:
    WirelessButtonMode (WirelessDevice* owner, int variant, LocalProperty<WirelessDevice::RecordingModeType>* recordingMode,
                        std::uint8_t codeA, std::uint8_t codeB, std::uint8_t relayCode, bool relayed);

    LocalProperty<WirelessDevice::ButtonModeType> value {};
    /** Set before each flag is sent; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };
    /** Flag B is written with A; set by the owner (message thread). */
    bool sendsB = true;
    /** Button mode 3 may follow recording mode 3; set by the owner (message thread). */
    bool allowsRecordingLink = false;

    /** Reads A (and B for variant 1) back under the guard and derives the mode. */
    void refresh();
    /** Sets the mode the flags and recording mode give, when it differs. */
    void applyRead (std::uint8_t a, std::uint8_t b, WirelessDevice::RecordingModeType recording);

private:
    void modeChanged (WirelessDevice::ButtonModeType mode);
    void recordingModeChanged();
    int linkedRecordingMode() const;
    void sendFlag (std::uint8_t code, bool on);

    const int variant;
    LocalProperty<WirelessDevice::RecordingModeType>* const recordingMode;
    const std::uint8_t codeA, codeB;
    /** Raised while a change of the linked recording mode re-derives the button mode. */
    bool followingRecordingMode = false;
    sigslot::scoped_connection connection, recordingConnection;
};
