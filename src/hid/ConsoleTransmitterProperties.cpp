/*
 * Attaches each property to one shared sync tree node through the same path and child index, and
 * gives it the value it has until the console supplies one. The type and gain assist name their
 * node here in full, so index and default must stay equal to their short forms in the header.
 */
#include "ConsoleTransmitterProperties.h"

#include <sync/Identifiers.h>

namespace
{
// Shared by every initialiser below, so a change here moves the whole group to another node.
std::vector<juce::Identifier> transmitterPath() { return { IDs::RADIO, IDs::RADIOTX }; }
} // namespace

ConsoleTransmitterProperties::ConsoleTransmitterProperties (SyncTree* tree)
    : txConnectionId (tree, 0, transmitterPath(), IDs::txConnectionId, 0),
      txConnected (tree, 0, transmitterPath(), IDs::txConnected, false),
      txDeviceSN (tree, 0, transmitterPath(), IDs::txDeviceSN, juce::String()),
      txDeviceType (tree, 0, transmitterPath(), IDs::txDeviceType, WirelessMicrophoneType {}),
      txRssi (tree, 0, transmitterPath(), IDs::txRssi, 0),
      txSignalQuality (tree, 0, transmitterPath(), IDs::txSignalQuality, 0),
      txBatteryLevel (tree, 0, transmitterPath(), IDs::txBatteryLevel, 0),
      txChargingState (tree, 0, transmitterPath(), IDs::txChargingState, false),
      txRecord (tree, 0, transmitterPath(), IDs::txRecord, false),
      txRemoteMute (tree, 0, transmitterPath(), IDs::txRemoteMute, false),
      txGainAssist (tree, 0, transmitterPath(), IDs::txGainAssist, WirelessDeviceTypes::GainAssistMode {}),
      txPad (tree, 0, transmitterPath(), IDs::txPad, false)
{
}
