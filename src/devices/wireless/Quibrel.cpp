/*
 * Turns local changes of a transmitter's settings into single commands and reads them back on
 * refresh. The change handlers go through two senders that stay silent while the refresh guard is
 * up, so values loaded by the refresh are not echoed. The shared blocks are read first, then the
 * settings held here.
 */
#include "Quibrel.h"

#include "RefreshTxWithBlocks.h"

namespace
{
constexpr std::uint8_t buttonCode = 10;
constexpr std::uint8_t highPassCode = 37;
constexpr std::uint8_t timeoutCode = 35;
constexpr std::uint8_t lockMuteCode = 4;
constexpr std::uint8_t code11 = 11;
} // namespace

Quibrel::Quibrel (HidDevices& registry)
    : WirelessTxDevice (registry),
      WirelessGainAssist (this, 21),
      WirelessRecMode (this, 5, 13, 19, 0, false),
      WirelessLEDsBrightness (this, 12, 0, false),
      WirelessDropoutEnabled (this)
{
    WirelessRecMode::readsC = true;
    WirelessRecMode::sendsA = false;

    buttonConnection = buttonMode.changed.connect ([this] (WirelessDevice::ButtonModeType m)
    {
        // Only mode 1 is distinct on the device: choosing mode 2 sends 0, and the next successful
        // refresh then shows mode 0.
        sendSetting (buttonCode, static_cast<int> (m) == 1 ? 1 : 0);
    });
    highPassConnection = highPass.changed.connect ([this] (HighPassFiltrable h) { sendSetting (highPassCode, static_cast<std::uint8_t> (h)); });
    timeoutConnection = timeoutEnabled.changed.connect ([this] (bool on) { sendSetting (timeoutCode, on ? 1 : 0); });
    lockMuteConnection = lockMute.changed.connect ([this] (bool on) { sendSetting (lockMuteCode, on ? 1 : 0); });
    code11Connection0 = code11Byte0.changed.connect ([this] (std::uint8_t) { sendCode11(); });
    code11Connection1 = code11Byte1.changed.connect ([this] (std::uint8_t) { sendCode11(); });
    code11Connection2 = code11Byte2.changed.connect ([this] (std::uint8_t) { sendCode11(); });
}

Quibrel::~Quibrel()
{
    stopPolling();
}

void Quibrel::sendSetting (std::uint8_t code, std::uint8_t value)
{
    if (! refreshGuard)
        sendSetCommand (code, &value, 1, 0);
}

// A change of one byte sends all three at their current values: with 1, 2, 3 held, changing the
// middle one to 9 sends 1, 9, 3.
void Quibrel::sendCode11()
{
    if (refreshGuard)
        return;
    const std::uint8_t bytes[] { code11Byte0.get(), code11Byte1.get(), code11Byte2.get() };
    sendSetCommand (code11, bytes, 3, 0);
}

bool Quibrel::poll (bool synchronous)
{
    return WirelessDevice::poll (synchronous) && WirelessGainAssist::poll (synchronous);
}

void Quibrel::refresh()
{
    if (! refreshTxWithBlocks (*this))
        return;

    // Without the guard, loading code 11 byte by byte would write back half-old data: if the
    // device held 5, 6, 7 and the object 0, 0, 0, setting the first would send 5, 0, 0.
    const GuardScope scope (refreshGuard);
    std::uint8_t button = 0, hpf = 0, timeout = 0, lock = 0;
    // The replies land in locals first, so one failed read leaves these four properties untouched
    // and also skips code 11.
    if (! sendGetCommand (buttonCode, &button, 1, 0) || ! sendGetCommand (highPassCode, &hpf, 1, 0)
        || ! sendGetCommand (timeoutCode, &timeout, 1, 0) || ! sendGetCommand (lockMuteCode, &lock, 1, 0))
        return;

    buttonMode.set (WirelessDevice::ButtonModeType { button == 1 ? 1 : 0 });
    highPass.set (HighPassFiltrable { hpf });
    timeoutEnabled.set (timeout == 1);
    lockMute.set (lock == 1);

    std::uint8_t bytes[3] {};
    if (sendGetCommand (code11, bytes, 3, 0))
    {
        code11Byte0.set (bytes[0]);
        code11Byte1.set (bytes[1]);
        code11Byte2.set (bytes[2]);
    }
}
