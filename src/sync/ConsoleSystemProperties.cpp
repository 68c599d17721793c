/*
 * Binds the console's system-wide settings to one shared node of the sync tree, giving each its
 * default.
 */
#include "ConsoleSystemProperties.h"

#include <sync/Identifiers.h>

namespace
{
std::vector<juce::Identifier> systemPath() { return { IDs::SYSTEM }; }
} // namespace

// The empty braces give the enumerations the value 0 although they name no enumerators.
// Initialisation follows the declaration order in the header, whatever the order here.
ConsoleSystemProperties::ConsoleSystemProperties (SyncTree* tree)
    : transferModeType (tree, -1, systemPath(), IDs::transferModeType, TransferModeType {}),
      disableAllPhysicalButtons (tree, -1, systemPath(), IDs::disableAllPhysicalButtons, false),
      usb1Connected (tree, -1, systemPath(), IDs::usb1Connected, false),
      systemRecButtonSetting (tree, -1, systemPath(), IDs::systemRecButtonSetting, RecButtonMode {}),
      boardType (tree, -1, systemPath(), IDs::boardType, DeckBoardConfig::HostType {}),
      coheraMode (tree, -1, systemPath(), IDs::coheraMode, false),
      presenterMode (tree, -1, systemPath(), IDs::presenterMode, false),
      presenterSoftware (tree, -1, systemPath(), IDs::presenterSoftware, DeckSyncTypes::MiscSystem::PresenterSoftwareType {}),
      usbHostUnspportedFirmware (tree, -1, systemPath(), IDs::usbHostUnspportedFirmware, false)
{
}
