/*
 * Implements the strip's two selectors and ties them to the chosen device's presence. Each
 * selector builds its menu from the current device list and, when answered, writes to the shared
 * channel and calls channelSetupChanged on the session. The fields are not updated by the menu
 * code: they follow the channel's changed signals, as does the strip's refreshAvailability. Menus
 * are asynchronous, so each carries the generation of the list it was built from, and an answer
 * from an older generation is dropped.
 */
#include "NonTalmirStrip.h"

#include "InputChannelMasks.h"

#include <app/shell/InterfaceFonts.h>

#include <MixoraResources.h>

#include <algorithm>

namespace
{
constexpr int deviceMenuWidth = 200;
constexpr int channelsMenuWidth = 108;
// PopupMenu reports 0 when it is dismissed, so item ids start at 1.
constexpr int firstDeviceItem = 2;   // item 1 is the present device
constexpr int chevronWidth = 7;
constexpr int fieldInset = 20;

std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

std::unique_ptr<juce::Drawable> chevronPicture()
{
    return picture (MixoraResources::ChevronDown_svg, MixoraResources::ChevronDown_svgSize);
}

bool holds (const std::vector<std::uint32_t>& masks, std::uint32_t mask)
{
    return std::find (masks.begin(), masks.end(), mask) != masks.end();
}

// An empty key means no device was chosen and is never listed.
bool isListed (const juce::String& deviceKey, const std::vector<AudioEndpointEntry>& devices)
{
    return deviceKey.isNotEmpty()
           && std::any_of (devices.begin(), devices.end(), [&] (const AudioEndpointEntry& e) { return e.key == deviceKey; });
}

/** Both selectors: a black field, the chevron at the right, the text centred in what is left. */
void paintField (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::Drawable* chevron, const juce::String& text)
{
    g.fillAll (juce::Colour (0xff000000));

    // Worked for a width of 160: c0 = 156, k = 7, c = 149, so the chevron spans 151 to 158. At a
    // width of 4 or less, c0, k and c are all 0 and neither part gets any room.
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto c0 = w >= 5 ? w - 4 : 0;
    const auto k = juce::jmin (c0, chevronWidth);
    const auto c = c0 - k;
    if (chevron != nullptr)
        chevron->drawWithin (g, juce::Rectangle<int> (c + 2, 0, k, h).toFloat(), juce::RectanglePlacement::centred, 1.0f);

    // The left margin mirrors the chevron's width, which keeps the text centred in the whole
    // field: at width 160 it spans 9 to 151, around 80.
    const auto margin = juce::jmin (c, chevronWidth);
    g.setColour (juce::Colour (0xffd9d9d9));
    g.setFont (getUIFontForPointHeight (11.0f, 0));
    g.drawText (text, juce::Rectangle<int> (margin + 2, 0, c - margin, h), juce::Justification::centred, true);
}
} // namespace

//==============================================================================
NonTalmirStrip::InputDeviceSelector::InputDeviceSelector (AudioIODevices& devices, MixoraSession& sessionToUse,
                                                          MixoraSession::AudioDeviceChannel& channelToShow)
    : audioDevices (devices), session (sessionToUse), channel (channelToShow), chevron (chevronPicture())
{
    connections.emplace_back (channel.nonTalmirDeviceUID.changed.connect ([this] (const juce::String& key) { showDevice (key); }));
    // A menu built from the list before must not be answered against the new one: it closes, and an
    // answer still on its way is dropped.
    connections.emplace_back (audioDevices.inputDevicesChanged.connect ([this] {
        ++listGeneration;
        juce::PopupMenu::dismissAllActiveMenus();
    }));
    // The signal tells only of later changes, so the present value is shown by hand.
    showDevice (channel.nonTalmirDeviceUID.get());
}

NonTalmirStrip::InputDeviceSelector::~InputDeviceSelector()
{
    connections.clear();
}

void NonTalmirStrip::InputDeviceSelector::showDevice (const juce::String& deviceKey)
{
    // The stored name is the fallback for a chosen device that is not listed now; the loop below
    // replaces it when the device is found. As the constructor calls this too, merely creating the
    // selector can write the channel's stored name.
    shownText = deviceKey.isNotEmpty() ? channel.nonTalmirDeviceName.get() : juce::translate ("SELECT_DEVICE");
    if (deviceKey.isNotEmpty())
    {
        const auto devices = audioDevices.inputDevices;
        for (const auto& entry : devices)
            if (entry.key == deviceKey)
            {
                // The stored name follows the system's name of the device.
                shownText = entry.name;
                channel.nonTalmirDeviceName.set (entry.name);
            }
    }
    repaint();
}

// Ids come from the index in devices, not from the row's position. With devices A, B, C and B
// present, the items are 1 (B), 2 (A) and 4 (C); id 3 is left out, so choose can map an id back by
// subtracting 2.
juce::PopupMenu NonTalmirStrip::InputDeviceSelector::buildMenu (const std::vector<AudioEndpointEntry>& devices) const
{
    juce::PopupMenu menu;
    const auto present = channel.nonTalmirDeviceUID.get();
    if (present.isNotEmpty())
        menu.addItem (1, channel.nonTalmirDeviceName.get(), true, true);

    for (size_t i = 0; i < devices.size(); ++i)
    {
        const auto& entry = devices[i];
        if (entry.key == present)
            continue;
        // This channel is not on entry yet, so the empty uid is passed where ChannelsSelector
        // passes the channel's own.
        const auto free = InputChannelMasks::freeOfDevice (entry.key, devices, session, MixoraSession::emptyUid());
        menu.addItem (static_cast<int> (i) + firstDeviceItem, entry.name, ! free.empty(), false);
    }
    return menu;
}

void NonTalmirStrip::InputDeviceSelector::choose (int result, const std::vector<AudioEndpointEntry>& devices)
{
    // Drops 0, a dismissed menu, and 1, the present device, before the subtraction; the cast to
    // size_t would turn a negative index into a huge one.
    if (result < firstDeviceItem || static_cast<size_t> (result - firstDeviceItem) >= devices.size())
        return;
    const auto entry = devices[static_cast<size_t> (result - firstDeviceItem)];
    if (entry.key == channel.nonTalmirDeviceUID.get())
        return;

    // The first pair when it is free, else the first channel when it is, else nothing yet.
    const auto free = InputChannelMasks::freeOfDevice (entry.key, devices, session, MixoraSession::emptyUid());
    // Bit 0 is the first channel, so 3 is the first two together and 1 the first alone. If another
    // channel holds the first input, the mask becomes 0 even when later inputs are free, and the
    // user picks one in the other selector.
    const std::uint32_t mask = holds (free.pairs, 3u) ? 3u : holds (free.singles, 1u) ? 1u : 0u;

    // The key is written last because its changed signal runs showDevice and the strip's
    // refreshAvailability; listeners then already find the new name, mask and channel count. The
    // session is told once, after all four values agree.
    channel.name.set (entry.name);
    channel.nonTalmirChannelsMask.set (mask);
    channel.numDeviceChannels.set (entry.channels);
    channel.nonTalmirDeviceUID.set (entry.key);
    session.channelSetupChanged();
}

void NonTalmirStrip::InputDeviceSelector::mouseDown (const juce::MouseEvent&)
{
    // A disabled JUCE component still receives mouse events, so the check has to be made here.
    if (! isEnabled())
        return;

    // One copy serves both the menu and its answer, since choose reads the result as an index into
    // exactly this list.
    auto devices = audioDevices.inputDevices;
    auto menu = buildMenu (devices);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (deviceMenuWidth),
                        [safe = juce::Component::SafePointer<InputDeviceSelector> (this), devices = std::move (devices),
                         generation = listGeneration] (int result) {
                            // The menu can outlive the strip, hence the SafePointer; null means
                            // the selector is gone. The generation is compared as the list may
                            // have been replaced after the menu was shown.
                            if (safe != nullptr && safe->listGeneration == generation)
                                safe->choose (result, devices);
                        });
}

void NonTalmirStrip::InputDeviceSelector::paint (juce::Graphics& g)
{
    paintField (g, getLocalBounds(), chevron.get(), shownText);
}

//==============================================================================
NonTalmirStrip::ChannelsSelector::ChannelsSelector (AudioIODevices& devices, MixoraSession& sessionToUse,
                                                    MixoraSession::AudioDeviceChannel& channelToShow)
    : audioDevices (devices), session (sessionToUse), channel (channelToShow), chevron (chevronPicture())
{
    connections.emplace_back (channel.nonTalmirChannelsMask.changed.connect ([this] (std::uint32_t mask) { showMask (mask); }));
    // No dismissal here: InputDeviceSelector's slot for the same signal closes all active menus,
    // including this selector's.
    connections.emplace_back (audioDevices.inputDevicesChanged.connect ([this] { ++listGeneration; }));
    showMask (channel.nonTalmirChannelsMask.get());
}

NonTalmirStrip::ChannelsSelector::~ChannelsSelector()
{
    connections.clear();
}

void NonTalmirStrip::ChannelsSelector::showMask (std::uint32_t mask)
{
    shownText = InputChannelMasks::text (mask);
    repaint();
}

// Passes the channel's own uid, so that its present inputs are not counted as taken by another.
// The item id is the mask itself, which lets choose work without the device list.
juce::PopupMenu NonTalmirStrip::ChannelsSelector::buildMenu (const std::vector<AudioEndpointEntry>& devices) const
{
    const auto device = channel.nonTalmirDeviceUID.get();
    const auto masks = InputChannelMasks::ofDevice (device, devices);
    const auto free = InputChannelMasks::freeOfDevice (device, devices, session, channel.uid.get());

    // Lists every mask in all and disables those missing from available, so taken inputs stay
    // visible.
    const auto submenu = [] (const std::vector<std::uint32_t>& all, const std::vector<std::uint32_t>& available) {
        juce::PopupMenu sub;
        for (const auto mask : all)
            sub.addItem (static_cast<int> (mask), InputChannelMasks::text (mask), holds (available, mask), false);
        return sub;
    };

    juce::PopupMenu menu;
    // MONO is always there, greyed out when no single channel is free. STEREO is left out
    // altogether on a device without pairs, and greyed out when it has pairs but none is free.
    menu.addSubMenu (juce::translate ("MONO"), submenu (masks.singles, free.singles), ! free.singles.empty());
    if (! masks.pairs.empty())
        menu.addSubMenu (juce::translate ("STEREO"), submenu (masks.pairs, free.pairs), ! free.pairs.empty());
    return menu;
}

void NonTalmirStrip::ChannelsSelector::choose (int result)
{
    // 0 is a dismissed menu, not an empty mask; the choice stays as it was.
    if (result == 0)
        return;
    channel.nonTalmirChannelsMask.set (static_cast<std::uint32_t> (result));
    // Also when the mask stayed: the audio is set up again either way.
    session.channelSetupChanged();
}

void NonTalmirStrip::ChannelsSelector::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    auto menu = buildMenu (audioDevices.inputDevices);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (channelsMenuWidth),
                        [safe = juce::Component::SafePointer<ChannelsSelector> (this), generation = listGeneration] (int result) {
                            // As with the device menu, the answer counts only if the selector
                            // still exists and the list is unchanged: the same mask could mean a
                            // taken input after a change.
                            if (safe != nullptr && safe->listGeneration == generation)
                                safe->choose (result);
                        });
}

void NonTalmirStrip::ChannelsSelector::paint (juce::Graphics& g)
{
    paintField (g, getLocalBounds(), chevron.get(), shownText);
}

//==============================================================================
NonTalmirStrip::NonTalmirStrip (MixoraSession::AudioDeviceChannel& channelToShow, MeterLevels levels, Mixer& mixerToUse,
                                MultiTrackRecorder& recorderToUse, MixoraSession& sessionToUse, int type, AudioIODevices& devices)
    : SystemStrip (channelToShow, levels, mixerToUse, recorderToUse, sessionToUse, type),
      deviceChannel (channelToShow),
      audioDevices (devices),
      deviceSelector (devices, sessionToUse, channelToShow),
      channelsSelector (devices, sessionToUse, channelToShow)
{
    // The controls are members of this class but children of the inherited detailsPanel, so they
    // are shown and hidden with it.
    deviceLabel.setText (juce::translate ("INPUT_DEVICE"), juce::dontSendNotification);
    channelsLabel.setText (juce::translate ("CHANNELS"), juce::dontSendNotification);
    for (auto* label : { &deviceLabel, &channelsLabel })
    {
        label->setFont (getUIFontForPointHeight (14.0f, 0));
        label->setJustificationType (juce::Justification::centred);
    }
    detailsPanel.addAndMakeVisible (deviceLabel);
    detailsPanel.addAndMakeVisible (deviceSelector);
    detailsPanel.addAndMakeVisible (channelsLabel);
    detailsPanel.addAndMakeVisible (channelsSelector);

    auto device = picture (MixoraResources::AudioDevice_svg, MixoraResources::AudioDevice_svgSize);
    // The picture is recoloured from white to black before the button takes ownership of it.
    if (device != nullptr)
        device->replaceColour (juce::Colour (0xffffffff), juce::Colour (0xff000000));
    channelButton.setImage (std::move (device));
    channelButton.setImageSize (33);

    // Only the label gets the placeholder. Without a notification no label listener runs, and the
    // channel's name stays empty.
    if (deviceChannel.name.get().isEmpty())
        nameLabel.setText (juce::translate ("AUDIO_DEVICE"), juce::dontSendNotification);

    // Availability depends on the chosen key and on the device list, so both signals lead to the
    // same check. The direct call sets the first state.
    connections.emplace_back (deviceChannel.nonTalmirDeviceUID.changed.connect ([this] (const juce::String&) { refreshAvailability(); }));
    connections.emplace_back (audioDevices.inputDevicesChanged.connect ([this] { refreshAvailability(); }));
    refreshAvailability();
}

NonTalmirStrip::~NonTalmirStrip()
{
    // The slots reach controls of this class and of the base, so they are cut before any of them
    // is destroyed.
    connections.clear();
}

void NonTalmirStrip::refreshAvailability()
{
    // The device selector is deliberately not among the controls switched here: it must stay
    // usable to pick another device when the chosen one is gone. If that device returns to the
    // list under the same key, the next list change enables the rest again.
    const bool found = isListed (deviceChannel.nonTalmirDeviceUID.get(), audioDevices.inputDevices);
    inputLevelPanel.setEnabled (found);
    channelsLabel.setEnabled (found);
    channelsSelector.setEnabled (found);
}

void NonTalmirStrip::resized()
{
    // The base lays out its own parts first; the fields are then placed in two groups 56 apart,
    // each a label with its field 4 below. A strip 200 wide gives w = 160, and one under 40 gives
    // 0 instead of a negative width.
    SystemStrip::resized();

    const auto w = juce::jmax (0, getWidth() - 2 * fieldInset);
    deviceLabel.setBounds (fieldInset, 80, w, 20);
    deviceSelector.setBounds (fieldInset, 104, w, 20);
    channelsLabel.setBounds (fieldInset, 136, w, 20);
    channelsSelector.setBounds (fieldInset, 160, w, 20);
}
