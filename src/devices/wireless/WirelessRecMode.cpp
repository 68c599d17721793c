/*
 * Splits a recording mode into separate flag writes and puts a mode together again from flag
 * reads. Both directions meet in the value property, where the guard keeps a mode that was read
 * from being written back.
 */
#include "WirelessRecMode.h"

WirelessRecMode::WirelessRecMode (WirelessDevice* o, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                  std::uint8_t relayCode, bool relayed)
    : WirelessFeatureBlock (*o, { b, relayCode, relayed }), codeA (a), codeB (b), codeC (c)
{
    connection = value.changed.connect ([this] (WirelessDevice::RecordingModeType mode) { modeChanged (mode); });
}

bool WirelessRecMode::sendFlag (std::uint8_t code, bool on)
{
    pendingChange = true;
    const std::uint8_t byte = on ? 1 : 0;
    return sendData (code, &byte, 1);
}

void WirelessRecMode::modeChanged (WirelessDevice::RecordingModeType mode)
{
    if (isGuarded())
        return;

    // The row number is the mode, so the order of the rows matters. Mode 1 goes out as B = 1, then
    // A = 1 if sendsA is set, then C = 0.
    struct Flags { bool a, b, c; };
    static constexpr Flags flagsOfMode[] { { false, false, false }, { true, true, false }, { true, false, false },
                                           { false, false, true } };
    const auto index = static_cast<int> (mode);
    if (index < 0 || index > 3)
        return; // no such mode: nothing the device could take

    // B first; a failed flag ends the sequence, and the next refresh reads back what the device holds.
    const auto& flags = flagsOfMode[index];
    if (! sendFlag (codeB, flags.b))
        return;
    if (sendsA && ! sendFlag (codeA, flags.a))
        return;
    // Written whether or not readsC is set; nothing follows it, so its result is not needed.
    sendFlag (codeC, flags.c);
}

void WirelessRecMode::refresh()
{
    const WirelessDevice::GuardScope scope (*guard);
    std::uint8_t a = 0, b = 0, c = 0;
    if (! readData (codeB, &b, 1) || ! readData (codeA, &a, 1))
        return;
    if (readsC && ! readData (codeC, &c, 1))
        return;
    // The block's own three-byte version, which hides the base one: it runs at once under the
    // guard above and does not look at pendingChange. Without readsC, c is still 0 here and mode 3
    // cannot result.
    applyRead (a, b, c);
}

void WirelessRecMode::applyRead (std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    int mode = 0;
    // C outranks the other two. B alone counts as mode 1, just as A and B together do, so a = 0, b
    // = 1, c = 0 gives 1, while a = 1, b = 0, c = 0 gives 2.
    if (c != 0)
        mode = 3;
    else if (a != 0)
        mode = b != 0 ? 1 : 2;
    else if (b != 0)
        mode = 1;
    value.set (WirelessDevice::RecordingModeType { mode });
}
