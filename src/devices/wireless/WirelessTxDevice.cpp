/*
 * Sends changes of the identify switch and of command 6 to the transmitter as they happen, and on
 * refresh reads command 6 and the volume serial back under the guard, so that a value just read is
 * not sent again.
 */
#include "WirelessTxDevice.h"

#include <devices/StandaloneWirelessCommands.h>
#include <firmware/catalogue/WirelessControlCommands.h>

namespace
{
constexpr std::uint8_t command6 = 6;
constexpr std::uint8_t identifyCommand = 7;
} // namespace

WirelessTxDevice::WirelessTxDevice (HidDevices& registry) : WirelessDevice (registry)
{
    identifyConnection = identify.changed.connect ([this] (bool on) { sendIdentify (on); });
    command6Connection = command6Value.changed.connect ([this] (unsigned char value)
    {
        if (! refreshGuard)
            sendCommand6 (value);
    });
}

WirelessTxDevice::~WirelessTxDevice()
{
    // Polling ends while this class's members still exist; they are destroyed as soon as this body
    // is done.
    stopPolling();
}

void WirelessTxDevice::refresh()
{
    if (getRole() == Role::None)
        return;

    const GuardScope scope (refreshGuard);
    WirelessDevice::refresh();

    std::uint8_t value = 0;
    // A failed read leaves the last value standing; the same goes for the serial below.
    if (readCommand6 (value))
        command6Value.set (value);

    std::uint32_t serial = 0;
    if (queryVolumeSerial (getExchangeTarget(), getRegistry(), serial))
        volumeSerial.set (serial);

    // Byte 1 = 0: the end of the mode comes from the program, not from a user's change.
    if (modeFlag.get())
        runAfter (modeOffDelayMs, [this] { sendWirelessModeCommand (getExchangeTarget(), getRegistry(), false, true); });
}

bool WirelessTxDevice::readCommand6 (std::uint8_t& value)
{
    return sendGetCommand (command6, &value, 1, 0);
}

bool WirelessTxDevice::sendCommand6 (std::uint8_t value)
{
    return sendSetCommand (command6, &value, 1, 0);
}

void WirelessTxDevice::sendIdentify (bool on)
{
    // The switch ignores the guard, so the missing target, -1, has to be caught here.
    if (getExchangeTarget() == -1)
        return;
    const std::uint8_t byte = on ? 1 : 0;
    sendSetCommand (identifyCommand, &byte, 1, 0);
}
