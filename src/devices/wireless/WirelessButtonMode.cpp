/*
 * Translates one button mode into two device flags and back, and keeps it in step with a linked
 * recording mode. A local change sends the flags and may then move the recording mode. A
 * recording-mode change re-reads the flags, derives the button mode again and lets the resulting
 * change through the guard.
 */
#include "WirelessButtonMode.h"

using RecordingMode = WirelessDevice::RecordingModeType;

WirelessButtonMode::WirelessButtonMode (WirelessDevice* o, int v, LocalProperty<RecordingMode>* linked,
                                        std::uint8_t a, std::uint8_t b, std::uint8_t relayCode, bool relayed)
    : WirelessFeatureBlock (*o, { a, relayCode, relayed }), variant (v), recordingMode (linked), codeA (a), codeB (b)
{
    connection = value.changed.connect ([this] (WirelessDevice::ButtonModeType mode) { modeChanged (mode); });
    if (recordingMode != nullptr)
        recordingConnection = recordingMode->changed.connect ([this] (RecordingMode) { recordingModeChanged(); });
}

int WirelessButtonMode::linkedRecordingMode() const
{
    return recordingMode != nullptr ? static_cast<int> (recordingMode->get()) : 0;
}

void WirelessButtonMode::sendFlag (std::uint8_t code, bool on)
{
    pendingChange = true;
    const std::uint8_t byte = on ? 1 : 0;
    sendData (code, &byte, 1);
}

// Maps modes to flags A/B: 0 gives 0/1, 1 gives 1/1, 2 gives 0/0 for variant 1 and 0/1 otherwise,
// 3 gives 0/1. With the recording mode at 3, picking mode 1 sends 1/1 and moves the recording mode
// to 0.
void WirelessButtonMode::modeChanged (WirelessDevice::ButtonModeType mode)
{
    if (isGuarded() && ! followingRecordingMode)
        return;

    const int r = linkedRecordingMode();
    int leaveAt = r;
    bool a = false, b = true;
    switch (static_cast<int> (mode))
    {
        case 0:
            leaveAt = r == 3 ? 0 : r;
            break;
        case 1:
            a = true;
            leaveAt = r == 3 ? 0 : r;
            break;
        case 2:
            if (variant == 1)
            {
                b = false;
                leaveAt = r == 3 ? 0 : r;
            }
            break;
        case 3:
            if (variant == 1 && allowsRecordingLink)
                leaveAt = 3;
            break;
        default:
            break;
    }

    sendFlag (codeA, a);
    if (sendsB)
        sendFlag (codeB, b);
    // The flags must go out first: setting the recording mode re-reads them, and old flags would
    // pull the button mode back.
    if (recordingMode != nullptr && leaveAt != r)
        recordingMode->set (RecordingMode { leaveAt });
}

void WirelessButtonMode::refresh()
{
    const WirelessDevice::GuardScope scope (*guard);
    std::uint8_t a = 0, b = 1;
    if (! readData (codeA, &a, 1))
        return;
    if (variant == 1 && ! readData (codeB, &b, 1))
        return;
    applyRead (a, b, RecordingMode { linkedRecordingMode() });
}

void WirelessButtonMode::applyRead (std::uint8_t a, std::uint8_t b, RecordingMode recording)
{
    int mode = 0;
    if (variant == 1)
    {
        // Order matters: recording mode 3 wins over both flags, then A over B, so A = 1 with B = 0
        // reads as mode 1.
        if (static_cast<int> (recording) == 3 && allowsRecordingLink)
            mode = 3;
        else if (a == 1)
            mode = 1;
        else if (b == 0)
            mode = 2;
    }
    else if (a == 1)
    {
        mode = 1;
    }
    value.set (WirelessDevice::ButtonModeType { mode });
}

void WirelessButtonMode::recordingModeChanged()
{
    // modeChanged normally ignores changes made under the guard that refresh raises; this flag
    // lets them through. Restoring the saved state keeps an outer call's exemption when calls
    // nest.
    const auto saved = followingRecordingMode;
    followingRecordingMode = true;
    refresh();
    followingRecordingMode = saved;
}
