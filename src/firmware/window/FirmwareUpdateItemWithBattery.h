#pragma once

#include "FirmwareUpdateItem.h"

#include <hid/HidDevices.h>

/** The row of a wireless transmitter or receiver on USB: it offers an update only once it has asked
    the device whether its battery is low, 1.5 s after the device became connected ("Checking Battery"
    until then), and shows "Battery <5%" with no button when it is. It holds a claim on the device
    while it is connected and the window is not busy. The battery question waits up to 2 s for the
    answer on the message thread. */
class FirmwareUpdateComponent::ItemWithBattery : public FirmwareUpdateComponent::Item, private juce::Timer
{
public:
    static constexpr int tickIntervalMs = 500;
    static constexpr juce::int64 checkDelayMs = 1500;

    /** The registry outlives the row. */
    ItemWithBattery (HidDevices& registry, UID uid, const juce::String& serialNumber, std::unique_ptr<juce::Drawable> picture);
    ~ItemWithBattery() override;

    void paint (juce::Graphics& g) override;

    /** Whether the row holds a claim on its device. */
    bool holdsClaim() const noexcept { return claim != nullptr; }

private:
    void onConnectedChanged (bool isConnected);
    void updateClaim();
    void timerCallback() override;

    HidDevices& registry;
    HidDevices::DeviceHandle claim;
    juce::int64 checkStart = 0;   // milliseconds since 1970, when the device became connected
};
