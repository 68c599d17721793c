#pragma once

#include "ConsoleVolumes.h"
#include "HidDevices.h"
#include "HidSyncMultiClientConnection.h"

#include <devices/records/CommsTargeteable.h>
#include <sync/ConsoleOutputProperties.h>
#include <sync/ConsoleSystemProperties.h>
#include <sync/SyncMultiClient.h>
#include <sync/SyncProperty.h>

#include <juce_events/juce_events.h>

#include <memory>

/** The device-object base of a console whose whole state lives in a synchronised tree. It claims the
    console's HID device, owns the console's link (a connection of the session's console tree), starts
    and stops it with `enabled`, reports through `synced` when the console's tree has arrived, and
    mirrors the transfer mode, output multi-mode and "usbHostOnUsb2" both ways. Before the transfer mode
    changes it ejects the console's mass-storage volume. Message thread. */
class SyncTreeDevice : public CommsTargeteable,
                       public juce::ChangeListener,
                       public juce::Timer
{
public:
    /** volumes: where the console's mass-storage volume is found and ejected (the system's own when null). */
    SyncTreeDevice (SyncMultiClient* consoleTree, HidDevices& registry, platform::VolumeSystem* volumes = nullptr);
    ~SyncTreeDevice() override;

    LocalProperty<bool> enabled { false };                         // the link is wanted
    LocalProperty<TransferModeType> transferMode {};
    LocalProperty<juce::String> volumePath;                        // root of the mounted volume; empty when none
    LocalProperty<bool> synced { false };                          // the console's tree arrived since the link started
    LocalProperty<OutputMultiModeType> outputMultiMode {};
    LocalProperty<int> usbHostOnUsb2 { 0 };                        // read only from the application's side

    /** Starts or stops this device's HID connection; stopping clears `synced`. */
    void setLinkRunning (bool run);

    /** This device's connection, empty before the first known device id. */
    std::shared_ptr<HidSyncMultiClientConnection> getHidConnection() const;

    /** The tree adopted a new root: `synced` turns true. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Stops the timer and the link. */
    void timerCallback() override;

    /** Finds this console's mass-storage volume among the markers of both lists and, while `enabled`,
        sets `transferMode` (1 for list A, 2 for list B) and `volumePath` from the first match of each
        list; false when a volume could not be described. With ownMatches, while `enabled`, every
        marker of either list that is on this console's volume is appended to it, list A first. */
    bool findVolumeForHidDevice (const juce::Array<juce::File>& dravelMarkers, const juce::Array<juce::File>& padsMarkers,
                                 juce::File& foundPath, juce::Array<juce::File>* ownMatches = nullptr);

protected:
    SyncMultiClient* tree;

private:
    /** Console-to-application mirror of the three settings. */
    class SyncListener : public SyncPropertyBase<TransferModeType>::Listener,
                         public SyncPropertyBase<OutputMultiModeType>::Listener,
                         public SyncPropertyBase<int>::Listener
    {
    public:
        explicit SyncListener (SyncTreeDevice& owner) : device (owner) {}

        void attach();
        void detach();

        void propertyChanged (SyncPropertyBase<TransferModeType>& property) override;
        void propertyChanged (SyncPropertyBase<OutputMultiModeType>& property) override;
        void propertyChanged (SyncPropertyBase<int>& property) override;

    private:
        SyncTreeDevice& device;
    };

    void onDeviceIdChanged (int id);
    void onEnabledChanged (bool on);
    void onTransferModeChanging (TransferModeType newMode);
    void onOutputMultiModeChanged (OutputMultiModeType mode);

    std::shared_ptr<SyncMultiClient::Connection> connection;
    SyncProperty<TransferModeType> transferModeProperty;
    ConsoleOutputProperties output;
    ConsoleSystemProperties system;
    SyncProperty<int> usbHostOnUsb2Property;
    SyncListener syncListener { *this };
    HidDevices::DeviceHandle deviceHandle;

    std::unique_ptr<platform::VolumeSystem> ownVolumes;
    ConsoleVolumes volumes;

    // After a failed eject the mode is put back to the console's own, from the message loop once the
    // change in progress has been stored and announced; the put-back neither ejects nor writes.
    bool revertingTransferMode = false;
    std::shared_ptr<int> lifeToken = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE (SyncTreeDevice)
};
