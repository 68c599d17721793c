/*
 * Holds the row's buttons back behind one battery query per connection. A new connection resets
 * batteryState to 1 and notes the time; a timer that runs while the device is connected and the
 * row unlocked then asks the device and stores the answer in batteryLow, whose handlers refresh
 * the row.
 */
#include "FirmwareUpdateItemWithBattery.h"

#include <app/shell/InterfaceFonts.h>
#include <devices/StandaloneWirelessCommands.h>

FirmwareUpdateComponent::ItemWithBattery::ItemWithBattery (HidDevices& hidDevices, UID u, const juce::String& serial,
                                                           std::unique_ptr<juce::Drawable> productPicture)
    : Item (u, serial, std::move (productPicture), 1, true, 0), registry (hidDevices)
{
    batteryLow.changed.connect ([this] (bool) { repaint(); });
    connected.changed.connect ([this] (bool isConnected) { onConnectedChanged (isConnected); });
    locked.changed.connect ([this] (bool) { updateClaim(); });
    onConnectedChanged (connected.get());
}

FirmwareUpdateComponent::ItemWithBattery::~ItemWithBattery()
{
    claim = nullptr;
    stopTimer();
}

void FirmwareUpdateComponent::ItemWithBattery::onConnectedChanged (bool isConnected)
{
    if (isConnected)
    {
        // Set before batteryLow is assigned, so that handlers run by the assignment already see
        // the checking state.
        batteryState = 1;
        checkStart = juce::Time::currentTimeMillis();
        batteryLow.assign (false);
    }
    updateClaim();
}

void FirmwareUpdateComponent::ItemWithBattery::updateClaim()
{
    // The old claim goes before a new one is taken under the current device id. Locking leaves
    // checkStart alone, so an overdue check runs on the first tick after unlocking.
    claim = nullptr;

    if (! connected.get() || locked.get())
    {
        stopTimer();
        return;
    }

    claim = HidDevices::acquire (registry, getUid().deviceId);
    startTimer (tickIntervalMs);
}

void FirmwareUpdateComponent::ItemWithBattery::timerCallback()
{
    // The delay must be exceeded: at exactly 1500 ms the check waits for the next tick.
    if (batteryState != 1 || juce::Time::currentTimeMillis() - checkStart <= checkDelayMs)
        return;

    // Leaves the checking state before the query, so a query that fails is not repeated until the
    // next connection.
    batteryState = 2;
    bool low = batteryLow.get();
    if (queryBatteryLow (low, registry, getUid().deviceId))
    {
        batteryLow.assign (low);
        repaint();
    }
}

void FirmwareUpdateComponent::ItemWithBattery::paint (juce::Graphics& g)
{
    Item::paint (g);

    g.setFont (getUIFontForPointHeight (13.0f, 0));
    const juce::Rectangle<int> area (0, 0, getWidth() - 20, getHeight());
    if (batteryState == 1)
    {
        g.setColour (juce::Colours::black);
        g.drawText ("Checking Battery", area, juce::Justification::centredRight, true);
    }
    else if (batteryLow.get())
    {
        g.setColour (juce::Colour (outdatedColour));
        g.drawText ("Battery <5%", area, juce::Justification::centredRight, true);
    }
}
