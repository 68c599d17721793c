/*
 * Drives a directly connected transmitter whose button mode, high-pass and time-out settings each
 * travel as single bytes. Handlers send them when a property changes, and refresh reads them back
 * under refreshGuard so that storing the answers sends nothing. The reads start only once
 * refreshTxWithBlocks has returned true.
 */
#include "KestalTx.h"

#include "RefreshTxWithBlocks.h"

namespace
{
constexpr std::uint8_t buttonCodeA = 10;
constexpr std::uint8_t buttonCodeB = 4;
constexpr std::uint8_t highPassCode = 37;
constexpr std::uint8_t timeoutCode = 35;
} // namespace

KestalTx::KestalTx (HidDevices& registry)
    : WirelessTxDevice (registry),
      WirelessGainAssist (this, 21),
      WirelessLEDsBrightness (this, 12, 0, false),
      WirelessRecMode (this, 5, 13, 19, 0, false),
      WirelessChargeCase (this),
      WirelessDropoutEnabled (this)
{
    WirelessRecMode::readsC = true;
    WirelessRecMode::sendsA = false;

    buttonConnection = buttonMode.changed.connect ([this] (WirelessDevice::ButtonModeType m)
    {
        // Mode 1 sends 1 and 1, mode 2 sends 0 and 0, and mode 0 sends 0 and 1, so the pair of
        // codes tells the three modes apart.
        const int chosen = static_cast<int> (m);
        sendSetting (buttonCodeA, chosen == 1 ? 1 : 0);
        sendSetting (buttonCodeB, chosen != 2 ? 1 : 0);
    });
    highPassConnection = highPass.changed.connect ([this] (HighPassFiltrable h) { sendSetting (highPassCode, static_cast<std::uint8_t> (h)); });
    timeoutConnection = timeoutEnabled.changed.connect ([this] (bool on) { sendSetting (timeoutCode, on ? 1 : 0); });
}

KestalTx::~KestalTx()
{
    stopPolling();
}

void KestalTx::sendSetting (std::uint8_t code, std::uint8_t value)
{
    if (! refreshGuard)
        sendSetCommand (code, &value, 1, 0);
}

bool KestalTx::poll (bool synchronous)
{
    return WirelessDevice::poll (synchronous) && WirelessChargeCase::poll (synchronous) && WirelessGainAssist::poll (synchronous);
}

void KestalTx::refresh()
{
    if (! refreshTxWithBlocks (*this))
        return;

    const GuardScope scope (refreshGuard);
    std::uint8_t a = 0, b = 0, hpf = 0, timeout = 0;
    if (! sendGetCommand (buttonCodeA, &a, 1, 0) || ! sendGetCommand (buttonCodeB, &b, 1, 0)
        || ! sendGetCommand (highPassCode, &hpf, 1, 0) || ! sendGetCommand (timeoutCode, &timeout, 1, 0))
        return;

    // This reverses the handler's encoding: replies 1 and 1 give mode 1, 0 and 0 give 2, and 0 and
    // 1 give 0.
    buttonMode.set (WirelessDevice::ButtonModeType { a == 1 ? 1 : b == 0 ? 2 : 0 });
    highPass.set (HighPassFiltrable { hpf });
    timeoutEnabled.set (timeout == 1);
}
