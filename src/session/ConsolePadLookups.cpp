#include "ConsolePadLookups.h"

#include "MixoraSmartPads.h"

#include <devices/session/Session.h>

namespace
{
/** The mounted root as a folder; a text that is not an absolute path names none. */
juce::File folderOf (const juce::String& root)
{
    return root.isNotEmpty() && juce::File::isAbsolutePath (root) ? juce::File (root) : juce::File();
}
} // namespace

ConsolePadLookups::ConsolePadLookups (Session& deviceSession) : session (deviceSession)
{
}

SyncMultiClient& ConsolePadLookups::getSyncClient()
{
    return session.getConsoleTree();
}

bool ConsolePadLookups::isInputReady (const UID& console)
{
    return session.isInputReady (console);
}

SmartPadsSyncTreeBridge::ConsolePadStorage ConsolePadLookups::getConsoleSettings (const UID& console)
{
    auto& record = session.getConsoleSettings (console);
    return { record.storageAvailable, record.padSyncState, record.storageRoot };
}

LocalProperty<bool>& ConsolePadLookups::getBanksLockedFlag (const UID& console)
{
    return session.getDeviceSettings (console).presenterMode;
}

juce::File ConsolePadLookups::getTransferFolder (const UID& console)
{
    if (! console.isValid())
        return {};

    // The root is empty exactly while the storage is not available; it is set before the flag, so
    // a listener of the root reads it alone.
    return folderOf (session.getConsoleSettings (console).storageRoot.get());
}

void ConsolePadLookups::followPadStorage (MixoraSmartPads& pads)
{
    uidConnection = pads.sessionUid.changed.connect ([this, &pads] (const UID& console) { watchStorageOf (pads, console); });
    watchStorageOf (pads, pads.sessionUid.get());
}

void ConsolePadLookups::watchStorageOf (MixoraSmartPads& pads, const UID& console)
{
    rootConnection.disconnect();
    pads.padFolders.padStorageRoot = getTransferFolder (console);

    // Records never move, so the console's root stays where it is while the uid names it; an
    // unknown uid names none and watches nothing.
    if (! console.isValid())
        return;

    rootConnection = session.getConsoleSettings (console).storageRoot.changed.connect ([&pads] (const juce::String& root) {
        pads.padFolders.padStorageRoot = folderOf (root);
    });
}
