/*
 * Mirrors single console settings in application properties and runs the bridges for inputs,
 * channels and equaliser modes. synced drives it all: whenever it changes, onSyncedChanged takes
 * down the whole exchange and, if the tree is there, copies the console's values, connects the
 * mirrors for writing back, adds the listeners and turns the bridges on, in that order. From then
 * on a console change arrives in a propertyChanged overload, and an application change leaves
 * through mirrorConnections. When synced goes false the mirrors are left at their last values.
 */
#include "Brozel.h"

#include <sync/Identifiers.h>

namespace
{
/** Stores the console's value in a mirror when it differs (before, store, changed). */
template <typename T>
void update (LocalProperty<T>& mirror, const T& value)
{
    mirror.set (value);
}
} // namespace

Brozel::Brozel (SyncMultiClient* consoleTree, HidDevices& registry, platform::VolumeSystem* volumeSystem)
    : SyncTreeDevice (consoleTree, registry, volumeSystem),
      presenterModeProperty (consoleTree, { IDs::SYSTEM }, IDs::presenterMode, false),
      presenterSoftwareProperty (consoleTree, { IDs::SYSTEM }, IDs::presenterSoftware, DeckSyncTypes::MiscSystem::PresenterSoftwareType {}),
      emergencyMuteProperty (consoleTree, { IDs::EMERGENCYMUTE }, IDs::emergencyMuteActive, false),
      transmitter (consoleTree)
{
    hostedSourceBridge = std::make_unique<Usb2HostedSyncTreeBridge> (consoleTree, hostedSource, hostedInputIndex);
    hostedChannelBridge = std::make_unique<ChannelSyncTreeBridge> (consoleTree, hostedChannel, hostedInputIndex);
    guiBridge = std::make_unique<GuiSyncTreeBridge> (consoleTree, eqParamModes);

    // Record n belongs to the input at sourceInputIndices[n], not to input n: sources[3] is
    // bridged with input 11. The channels below do use n itself.
    for (size_t n = 0; n < sources.size(); ++n)
        sourceBridges[n] = std::make_unique<SourceSyncTreeBridge> (consoleTree, sources[n], sourceInputIndices[n], true);

    for (size_t n = 0; n < channels.size(); ++n)
        channelBridges[n] = std::make_unique<ChannelSyncTreeBridge> (consoleTree, channels[n], (int) n);

    // Connected last, because the handler dereferences the bridges made above.
    syncedConnection = synced.changed.connect (&Brozel::onSyncedChanged, this);
}

Brozel::~Brozel()
{
    // Must come first: a change of synced can then no longer reach onSyncedChanged, which would
    // use the bridges that are reset below.
    syncedConnection.disconnect();
    removeListeners();

    for (auto& bridge : sourceBridges)
        bridge.reset();
    for (auto& bridge : channelBridges)
        bridge.reset();
    hostedSourceBridge.reset();
    hostedChannelBridge.reset();
    guiBridge.reset();

    for (auto& mirror : mirrorConnections)
        mirror.disconnect();
}

void Brozel::removeListeners()
{
    SyncPropertyBase<bool>::Listener* flags = this;
    presenterModeProperty.removeListener (flags);
    emergencyMuteProperty.removeListener (flags);
    transmitter.txConnected.removeListener (flags);
    transmitter.txPad.removeListener (flags);
    presenterSoftwareProperty.removeListener (this);
    transmitter.txDeviceType.removeListener (this);
    transmitter.txGainAssist.removeListener (this);
}

void Brozel::addListeners()
{
    SyncPropertyBase<bool>::Listener* flags = this;
    presenterModeProperty.addListener (flags);
    emergencyMuteProperty.addListener (flags);
    transmitter.txConnected.addListener (flags);
    transmitter.txPad.addListener (flags);
    presenterSoftwareProperty.addListener (this);
    transmitter.txDeviceType.addListener (this);
    transmitter.txGainAssist.addListener (this);
}

void Brozel::setBridgesEnabled (bool on)
{
    for (auto& bridge : sourceBridges)
        bridge->enabled.set (on);
    hostedSourceBridge->enabled.set (on);
    for (auto& bridge : channelBridges)
        bridge->enabled.set (on);
    hostedChannelBridge->enabled.set (on);
    guiBridge->enabled.set (on);
}

// The type counts only while a transmitter is connected. With txDeviceType at 1, txConnected going
// false turns the result from 1 into -1, so the mirror has to be worked out again when either
// property changes.
WirelessMicrophoneType Brozel::consoleDeviceType() const
{
    return transmitter.txConnected.get() ? transmitter.txDeviceType.get() : static_cast<WirelessMicrophoneType> (-1);
}

void Brozel::onSyncedChanged (bool isSynced)
{
    // Runs on both edges of synced, so each arrival starts with nothing registered and no listener
    // or connection is held twice.
    removeListeners();

    for (auto& mirror : mirrorConnections)
        mirror.disconnect();

    // The bridges go off even when a new tree has arrived. Setting enabled to true while it
    // already is true would be no change, and a channel bridge rebuilds itself and reads the
    // console only on a change.
    setBridgesEnabled (false);

    if (! isSynced)
        return;

    // The mirrors take the console's values before they are connected below; the other way round,
    // these stores would be sent back to the console.
    update (presenterMode, presenterModeProperty.get());
    update (presenterSoftware, presenterSoftwareProperty.get());
    update (emergencyMuteActive, emergencyMuteProperty.get());
    update (txDeviceType, consoleDeviceType());
    update (txGainAssist, transmitter.txGainAssist.get());
    update (txPad, transmitter.txPad.get());

    // Application to console; the console's own type of transmitter has no way back.
    const auto writeBack = [this] (auto& property)
    {
        return [this, &property] (auto value)
        {
            if (synced.get())
                property.setAsync (value);
        };
    };

    mirrorConnections[0] = presenterMode.changed.connect (writeBack (presenterModeProperty));
    mirrorConnections[1] = presenterSoftware.changed.connect (writeBack (presenterSoftwareProperty));
    mirrorConnections[2] = emergencyMuteActive.changed.connect (writeBack (emergencyMuteProperty));
    mirrorConnections[3] = txGainAssist.changed.connect (writeBack (transmitter.txGainAssist));
    mirrorConnections[4] = txPad.changed.connect (writeBack (transmitter.txPad));

    addListeners();
    setBridgesEnabled (true);
}

void Brozel::propertyChanged (SyncPropertyBase<bool>& property)
{
    if (! synced.get())
        return;

    // One overload serves four flags, told apart by address. txConnected has no mirror of its own
    // and shows up only through the device type.
    if (&property == &presenterModeProperty)
        update (presenterMode, property.get());
    else if (&property == &emergencyMuteProperty)
        update (emergencyMuteActive, property.get());
    else if (&property == &transmitter.txConnected)
        update (txDeviceType, consoleDeviceType());
    else if (&property == &transmitter.txPad)
        update (txPad, property.get());
}

void Brozel::propertyChanged (SyncPropertyBase<DeckSyncTypes::MiscSystem::PresenterSoftwareType>& property)
{
    if (synced.get())
        update (presenterSoftware, property.get());
}

void Brozel::propertyChanged (SyncPropertyBase<WirelessMicrophoneType>&)
{
    if (synced.get())
        update (txDeviceType, consoleDeviceType());
}

void Brozel::propertyChanged (SyncPropertyBase<WirelessDeviceTypes::GainAssistMode>& property)
{
    if (synced.get())
        update (txGainAssist, property.get());
}
