#pragma once

#include "WirelessDevice.h"

/** A wireless transmitter addressed directly over USB, and the base of the transmitters reached through
    a receiver. Adds the identify switch (command 7), the command-6 value and the serial number of the
    transmitter's storage volume, by which the device session finds the drive it is mounted as. The
    backup tool builds one of these plainly, points it at the transmitter and never activates it. */
class WirelessTxDevice : public WirelessDevice
{
public:
    /** After a refresh of a transmitter in device mode, the 'N' that ends the mode follows this late. */
    static constexpr int modeOffDelayMs = 500;

    explicit WirelessTxDevice (HidDevices& registry);
    ~WirelessTxDevice() override;

    /** Sent as command 7 on every change, guarded or not, while the object has a target. */
    LocalProperty<bool> identify { false };
    LocalProperty<unsigned char> command6Value { 0 };
    /** Of the transmitter's storage (report-15 query); read by the refresh, never sent. */
    LocalProperty<std::uint32_t> volumeSerial { 0 };

    /** Under the guard: the base refresh, command 6, the volume serial and, in device mode, the
        delayed 'N'. Message thread. */
    void refresh() override;

    virtual bool isTransmitter() const { return true; }
    virtual bool readCommand6 (std::uint8_t& value);
    virtual bool sendCommand6 (std::uint8_t value);
    virtual void sendIdentify (bool on);

private:
    sigslot::scoped_connection identifyConnection, command6Connection;

    JUCE_DECLARE_NON_COPYABLE (WirelessTxDevice)
};
