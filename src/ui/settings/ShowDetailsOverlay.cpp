/*
 * Drives the overlay from one value: writing `channel` runs onChannelChanged, which switches the
 * microphone meters, watches the shown device's presence and shows or hides the overlay. A press
 * on the backdrop or the loss of the device only fires closeRequested. Its handler writes `closed`
 * into `channel`, so closing takes the same path as opening.
 */
#include "ShowDetailsOverlay.h"

namespace
{
constexpr int meteredMicrophones = 4;

// Also the bounds check for indexing session.deviceChannels.
bool isDeviceChannel (MixerChannelTypeMixora c)
{
    const int n = static_cast<int> (c);
    return n >= 0 && n < MixoraSession::numDeviceChannels;
}
} // namespace

ShowDetailsOverlay::ShowDetailsOverlay (MixoraSession& sessionToShow, Session& devices, Mixer& mixerToUse, LocalProperty<int>& attachedProductId,
                                        LocalProperty<bool>& fixed60HzMode)
    : content (sessionToShow, devices, mixerToUse, channel, closeRequested, levelChanging, attachedProductId, fixed60HzMode),
      session (sessionToShow),
      mixer (mixerToUse)
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (content);
    setVisible (false);

    channelConnection = channel.changed.connect ([this] (MixerChannelTypeMixora c) { onChannelChanged (c); });
    closeConnection = closeRequested.connect ([this] { close(); });
}

ShowDetailsOverlay::~ShowDetailsOverlay()
{
    presenceConnection.disconnect();
}

void ShowDetailsOverlay::onChannelChanged (MixerChannelTypeMixora c)
{
    // A page that closes the overlay while it is selected has set the closed state already.
    if (c != channel.get())
        return;

    // Dropped before a new channel is watched; otherwise the previous channel's device leaving
    // would close the overlay on the new one.
    presenceConnection.disconnect();

    // With c = 2, microphone 2 gets source 0 and 0, 1 and 3 get 1; closing with 13 matches none,
    // so all four go back to 1.
    for (int i = 0; i < meteredMicrophones; ++i)
        mixer.setMeterSource (static_cast<MixerChannelTypeMixora> (i), i == static_cast<int> (c) ? 0 : 1);

    const bool open = isDeviceChannel (c);
    if (open)
        presenceConnection = session.deviceChannels[static_cast<std::size_t> (c)].connected.changed.connect (
            [this, c] (bool present) { onPresenceChanged (c, present); });

    setVisible (open);
    if (isShowing())
        grabKeyboardFocus();
}

void ShowDetailsOverlay::onPresenceChanged (MixerChannelTypeMixora shownChannel, bool present)
{
    if (present)
        return;
    // Every writer of the presence runs on the message thread; one that does not is brought there.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        closeRequested();
        return;
    }
    // The expiry test comes first, so a destroyed overlay's `channel` is not touched; the second
    // test drops the request if another channel has been selected meanwhile.
    juce::MessageManager::callAsync ([this, alive = std::weak_ptr<int> (lifetime), shownChannel] {
        if (! alive.expired() && channel.get() == shownChannel)
            closeRequested();
    });
}

void ShowDetailsOverlay::close()
{
    juce::PopupMenu::dismissAllActiveMenus();
    channel.set (closed);
}

void ShowDetailsOverlay::refreshMeters()
{
    if (! isDeviceChannel (channel.get()))
        return;
    if (auto* page = content.getPage (static_cast<int> (channel.get())); page != nullptr && page->selected.get())
        page->refreshLevels();
}

void ShowDetailsOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (! content.getBounds().contains (e.getPosition()))
        closeRequested();
}

void ShowDetailsOverlay::resized()
{
    // In a 1000 by 700 window the panel lands at 70, 141.
    content.setTopLeftPosition ((getWidth() - ShowDetailsComponent::panelWidth) / 2, (getHeight() - ShowDetailsComponent::panelHeight) / 2);
}

void ShowDetailsOverlay::paint (juce::Graphics& g)
{
    // The panel paints all of its own area.
    g.excludeClipRegion (content.getBounds());
    g.fillAll (juce::Colours::black.withAlpha (backdropAlpha));
}
