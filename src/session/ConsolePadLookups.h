#pragma once

#include "SmartPadsSyncTreeBridge.h"

#include <devices/BaseSessionInfo.h>

#include <juce_core/juce_core.h>

class MixoraSmartPads;
class Session;

/** The device session's console records as the pads see them: the lookups the console's pad
    bridge makes, the folder the pad sound assigner copies a console's pad files into, and the pad
    storage the pads' own-folder check knows, kept on the console that plays the pads. The device
    session must outlive it. Message thread. */
class ConsolePadLookups final : public SmartPadsSyncTreeBridge::DeviceLookups
{
public:
    using UID = BaseSessionInfo::UID;

    explicit ConsolePadLookups (Session& deviceSession);

    SyncMultiClient& getSyncClient() override;
    bool isInputReady (const UID& console) override;
    SmartPadsSyncTreeBridge::ConsolePadStorage getConsoleSettings (const UID& console) override;
    /** The first flag of the console's device settings. */
    LocalProperty<bool>& getBanksLockedFlag (const UID& console) override;

    /** Where the console keeps its pad files as this computer reaches them: its pad storage root; a
        default File while the storage is not mounted or the console is unknown. */
    juce::File getTransferFolder (const UID& console);

    /** Keeps the pads' padFolders.padStorageRoot on the pad storage of the console their
        sessionUid names (none while the pads are local). pads must outlive this object. */
    void followPadStorage (MixoraSmartPads& pads);

private:
    void watchStorageOf (MixoraSmartPads& pads, const UID& console);

    Session& session;
    sigslot::scoped_connection uidConnection, rootConnection;

    JUCE_DECLARE_NON_COPYABLE (ConsolePadLookups)
};
