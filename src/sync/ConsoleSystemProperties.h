#pragma once

#include <sync/DeckSyncTypes.h>
#include <sync/SyncProperty.h>

/** The console's system settings, on its "SYSTEM" node; every default is 0 or false. Held by the
    console device object. Message thread, like the properties it holds. */
class ConsoleSystemProperties
{
public:
    explicit ConsoleSystemProperties (SyncTree* tree);

    SyncProperty<TransferModeType> transferModeType;
    SyncProperty<bool> disableAllPhysicalButtons;
    SyncProperty<bool> usb1Connected;
    SyncProperty<RecButtonMode> systemRecButtonSetting;
    SyncProperty<DeckBoardConfig::HostType> boardType;
    SyncProperty<bool> coheraMode;
    SyncProperty<bool> presenterMode;
    SyncProperty<DeckSyncTypes::MiscSystem::PresenterSoftwareType> presenterSoftware;
    SyncProperty<bool> usbHostUnspportedFirmware;   // spelt so in the tree

private:
    JUCE_DECLARE_NON_COPYABLE (ConsoleSystemProperties)
};
