#pragma once

#include "SmartPads.h"

#include <devices/BaseSessionInfo.h>
#include <sync/DeckSyncTypes.h>
#include <sync/PadEffects.h>
#include <sync/SoundPads.h>
#include <sync/SyncMultiClient.h>
#include <sync/SyncProperty.h>

#include <juce_events/juce_events.h>

#include <array>
#include <functional>

/** Makes the application's 64 pads and a streaming console's pads one set. While the pads' console
    id names a console that is ready and whose pad storage is mounted, application pad i shows and
    edits the console's "PAD" record with "padIdx" i and its effect set with "effectsIdx" i, and the
    selected bank, the pad being edited and the remount request follow the console both ways. The
    console's values win at every binding; a dropped link forgets the console's pads until the next
    full sync brings them back. Pad files are named by their local paths under the storage root,
    and a console path that would lead outside it maps to no file. Message thread only. */
class SmartPadsSyncTreeBridge : private SyncPropertyBase<int>::Listener,
                                private SyncPropertyBase<bool>::Listener,
                                private SyncPropertyBase<double>::Listener,
                                private SyncPropertyBase<DeckSyncTypes::Pad::TriggerType>::Listener,
                                private SyncPropertyBase<DeckSyncTypes::Pad::TriggerSend>::Listener,
                                private SyncPropertyBase<DeckSyncTypes::Pad::TriggerMode>::Listener,
                                private SyncArray::Indexed<DeckSyncTypes::Pad>::Listener,
                                private SyncMultiClient::Listener,
                                private juce::Timer
{
public:
    using UID = BaseSessionInfo::UID;

    /** The console's pad-storage fields of its device record. */
    struct ConsolePadStorage
    {
        LocalProperty<bool>& storageAvailable;     // the pad storage volume is reachable
        LocalProperty<int>& padSyncState;          // 2 while the bridge binds, 0 otherwise
        LocalProperty<juce::String>& storageRoot;  // where the pad storage is mounted; empty while unknown
    };

    /** What the bridge asks of the device session that owns it; the references it hands out must
        live as long as the session. */
    class DeviceLookups
    {
    public:
        virtual ~DeviceLookups() = default;

        /** The console's mirror tree, which the bridge's records and properties view. */
        virtual SyncMultiClient& getSyncClient() = 0;
        /** True once the console's input is open and it reports itself ready. */
        virtual bool isInputReady (const UID& console) = 0;
        /** The pad-storage fields of that console's settings record (a shared default record for an unknown uid). */
        virtual ConsolePadStorage getConsoleSettings (const UID& console) = 0;
        /** The flag of that console's device settings that locks the pad banks. */
        virtual LocalProperty<bool>& getBanksLockedFlag (const UID& console) = 0;
    };

    /** consoleUid: the pads' console id (the invalid uid: local pads). All three must outlive the bridge. */
    SmartPadsSyncTreeBridge (DeviceLookups& session, SmartPads& pads, LocalProperty<UID>& consoleUid);
    ~SmartPadsSyncTreeBridge() override;

    /** The local path of a console pad file, or empty unless the console path lies under the
        console's pad folder, takes no "." or ".." step, and leads to a place inside storageRoot
        (symbolic links followed). */
    static juce::String toAppPath (const juce::String& consolePath, const juce::String& storageRoot);

    /** The console's name for a local pad file: a leading storageRoot becomes the console's pad
        folder; any other path is passed on as it is. */
    static juce::String toConsolePath (const juce::String& appPath, const juce::String& storageRoot);

    /** Where the console keeps its pad files. */
    static const juce::String consolePadFolder;

    /** The slots per pad, one for each mirrored application pad member. */
    static constexpr int linksPerPad = 41;

private:
    using Pad = DeckSyncTypes::Pad;

    void consoleUidChanging (const UID& newUid);
    void consoleUidChanged (const UID& newUid);
    void timerCallback() override;
    void postAttachConsole (const UID& console);
    void attachConsole (const UID& console);
    void bindPads (const juce::String& root);
    void bindAllPads();
    void unbindAllPads();
    void disconnectConsoleLinks();

    void attachRecord (Pad& record);
    void detachRecord (Pad& record);
    void connectPadLinks (int index, const juce::String& root);
    void applyModeChange (int index, SmartPad::ModeType newMode);
    int firstUnusedColourIndex() const;
    void forEachConsolePad (const std::function<void (Pad&)>& function) const;

    void propertyChanged (SyncPropertyBase<int>& property) override;
    void propertyChanged (SyncPropertyBase<bool>& property) override;
    void propertyChanged (SyncPropertyBase<double>& property) override;
    void propertyChanged (SyncPropertyBase<Pad::TriggerType>& property) override;
    void propertyChanged (SyncPropertyBase<Pad::TriggerSend>& property) override;
    void propertyChanged (SyncPropertyBase<Pad::TriggerMode>& property) override;
    void itemAdded (SyncArray::Indexed<Pad>& array, Pad& record) override;
    void itemRemoved (SyncArray::Indexed<Pad>& array, Pad& record) override;
    void activeConnectionDropped() override;

    /** The application pad of a console record, or null when the model has no pad of that index. */
    SmartPad* padFor (int index);

    DeviceLookups& session;
    SmartPads& smartPads;
    LocalProperty<UID>& consoleUid;
    DeckSyncTypes::SoundPads soundPads;
    DeckSyncTypes::PadEffects padEffects;
    SyncProperty<int> selectedBank;
    SyncProperty<int> padActiveEdit;
    SyncProperty<bool> remountPadStorage;

    // 0: storage available, 1: storage root, 2: application bank, 3: application edited pad,
    // 4: the console's bank lock, 5: application remount request (kept across an unbind).
    std::array<sigslot::scoped_connection, 6> links;
    std::array<std::array<sigslot::scoped_connection, linksPerPad>, SmartPads::numPads> padLinks;
    std::array<sigslot::scoped_connection, 2> consoleUidConnections;

    bool suspended = false;   // set while console values are copied into a pad: the pad's slots stay quiet

    JUCE_DECLARE_WEAK_REFERENCEABLE (SmartPadsSyncTreeBridge)
    JUCE_DECLARE_NON_COPYABLE (SmartPadsSyncTreeBridge)
};
