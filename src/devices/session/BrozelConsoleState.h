#pragma once

#include <sync/DeckSyncTypes.h>
#include <sync/Property_Base.h>

/** A device record's copy of a streaming console's link state, and what the smart-pad bridge reads of
    the console's pad storage. The record keeps `storageRoot` and `storageAvailable` itself: while the
    console's volume was found as its pads folder (transfer mode 2) the storage root is that volume
    path, otherwise empty. Message thread. */
struct BrozelConsoleState
{
    template <typename T>
    using Value = LocalProperty<T>;

    /** The transfer mode of a volume found as the console's pads folder. */
    static constexpr TransferModeType padsTransferMode { 2 };

    BrozelConsoleState();
    /** New empty signals, the values taken over (texts moved), the storage relation made again. */
    BrozelConsoleState (BrozelConsoleState&& other);
    BrozelConsoleState (const BrozelConsoleState&) = delete;
    BrozelConsoleState& operator= (const BrozelConsoleState&) = delete;
    BrozelConsoleState& operator= (BrozelConsoleState&&) = delete;

    Value<bool> syncEnabled { false };      // the console's link switch
    Value<bool> synced { false };           // the console's link is ready
    Value<TransferModeType> transferModeType {};
    Value<juce::String> volumePath;         // the volume the console found as its own; empty when none
    Value<OutputMultiModeType> outputMultiMode {};
    Value<int> usbHostOnUsb2 { 0 };
    Value<bool> storageAvailable { false }; // storageRoot is not empty
    Value<int> padSyncState { 0 };          // written only by the smart-pad bridge
    Value<juce::String> storageRoot;        // where the console's pad storage is mounted; empty while unknown

private:
    void watchStorage();
    void updateStorage();

    sigslot::scoped_connection transferModeConnection, volumePathConnection;
};
