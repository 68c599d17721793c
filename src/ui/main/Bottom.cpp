/*
 * Keeps two mix combos, two mute buttons and a device combo in step with properties of the session
 * and the settings. A click or choice only writes a property; its changed signal then comes back
 * to a handler set up in the constructor, which shows the new state without notifying, so the
 * round trip ends there. Texts and enablement of the mix combos both depend on the page and the
 * solo state, so a change of either refreshes the two together. Refilling the device combo is the
 * exception: it notifies later, and the choice it leaves is then written to the settings.
 */
#include "Bottom.h"

#include "MixChoices.h"

#include <app/settings/ApplicationSettings.h>
#include <app/shell/InterfaceFonts.h>
#include <engine/AudioIODevices.h>
#include <session/MixoraSession.h>
#include <ui/widgets/CircledButton.h>

#include <MixoraResources.h>

namespace
{
// Gives null when the data can't be parsed as an image; paint tests the wordmark for that.
std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

std::unique_ptr<CircledButton> makeOutputButton (std::unique_ptr<juce::Drawable> glyph, juce::Point<int> offset = { 0, 0 })
{
    return std::make_unique<CircledButton> (std::move (glyph), offset);
}

// The lookup comes first, so that the key reaches the translation table unchanged; a key without a
// translation comes back as its own text in capitals.
juce::String upperCased (const char* key)
{
    return juce::translate (key).toUpperCase();
}
} // namespace

Bottom::MixComboLookAndFeel::MixComboLookAndFeel (LocalProperty<juce::String>& interfaceLanguage) : TalmirLookAndFeel (interfaceLanguage)
{
}

// The separator, tick, submenu, shortcut and text colour arguments are ignored, so whatever the
// menu holds is drawn as a plain mix row.
void Bottom::MixComboLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool isActive,
                                                     bool isHighlighted, bool, bool, const juce::String& text, const juce::String&,
                                                     const juce::Drawable* icon, const juce::Colour*)
{
    drawMixMenuItem (g, area, isActive, isHighlighted, text, icon, 20, getPopupMenuFont());
}

//==============================================================================
Bottom::Bottom (MixoraSession& sessionToUse, AudioIODevices& devices, ApplicationSettings& settingsToUse, LocalProperty<UIMode>& mode)
    : session (sessionToUse), audioDevices (devices), settings (settingsToUse), uiMode (mode), mixComboLookAndFeel (settingsToUse.language)
{
    wordmark = picture (MixoraResources::Wordmark_svg, MixoraResources::Wordmark_svgSize);
    headphoneMuteButton = makeOutputButton (picture (MixoraResources::OutputHeadphones_svg, MixoraResources::OutputHeadphones_svgSize), { 0, -2 });
    monitorMuteButton = makeOutputButton (picture (MixoraResources::OutputSpeaker_svg, MixoraResources::OutputSpeaker_svgSize));

    for (auto* button : { headphoneMuteButton.get(), monitorMuteButton.get() })
    {
        // A click must not flip the button by itself: its toggle state mirrors the session's mute
        // and is set by showHeadphoneMute or showMonitorMute.
        button->setClickingTogglesState (false);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    for (auto* combo : { &headphoneMixCombo, &monitorMixCombo })
    {
        combo->setJustificationType (juce::Justification::centred);
        combo->setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
        combo->addListener (this);
        // A component doesn't own its look-and-feel, so the destructor has to detach this one
        // before it goes.
        combo->setLookAndFeel (&mixComboLookAndFeel);
        addAndMakeVisible (*combo);
    }
    headphoneMixCombo.setTooltip (juce::translate ("TOOLTIP_SELECT_HP_MIX"));
    monitorMixCombo.setTooltip (juce::translate ("TOOLTIP_SELECT_MON_MIX"));

    deviceCombo.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    deviceCombo.setTooltip (juce::translate ("TOOLTIP_SELECT_MON_DEVICE"));
    deviceCombo.addListener (this);
    addAndMakeVisible (deviceCombo);

    connections.emplace_back (audioDevices.devicesChanged.connect ([this] (int) { rebuildOutputDevices(); }));
    connections.emplace_back (uiMode.changed.connect ([this] (UIMode) {
        updateMixTexts();
        updateMixEnablement();
    }));
    connections.emplace_back (session.channelsChanged.connect ([this] { rebuildMixLists(); }));
    connections.emplace_back (session.listenMix.changed.connect (
        [this] (MixTypeMixora mix) { headphoneMixCombo.setSelectedId (mixItemId (toIndex (mix)), juce::dontSendNotification); }));
    // The monitor mix also decides whether listening takes over its combo (only for headphone1),
    // so text and enablement are refreshed too.
    connections.emplace_back (session.monitorMix.changed.connect ([this] (MixTypeMixora mix) {
        monitorMixCombo.setSelectedId (mixItemId (toIndex (mix)), juce::dontSendNotification);
        updateMixTexts();
        updateMixEnablement();
    }));
    connections.emplace_back (session.headphoneMute.changed.connect ([this] (bool muted) { showHeadphoneMute (muted); }));
    connections.emplace_back (session.monitorMute.changed.connect ([this] (bool muted) { showMonitorMute (muted); }));
    connections.emplace_back (settings.outputDevice.changed.connect ([this] (const juce::String& name) { selectOutputDevice (name); }));
    connections.emplace_back (session.anySolo.changed.connect ([this] (bool) {
        updateMixTexts();
        updateMixEnablement();
    }));
    connections.emplace_back (session.consoleConnected.changed.connect ([this] (bool) { rebuildMixLists(); }));

    // Connecting doesn't report present values, so the first state is pulled here. The lists are
    // filled before anything is selected, because an id can only select an item that exists.
    rebuildOutputDevices();
    rebuildMixLists();
    headphoneMixCombo.setSelectedId (mixItemId (toIndex (session.listenMix.get())), juce::dontSendNotification);
    monitorMixCombo.setSelectedId (mixItemId (toIndex (session.monitorMix.get())), juce::dontSendNotification);
    updateMixTexts();
    updateMixEnablement();
    showHeadphoneMute (session.headphoneMute.get());
    showMonitorMute (session.monitorMute.get());
    selectOutputDevice (settings.outputDevice.get());
    updateMixTexts();
    updateMixEnablement();
}

Bottom::~Bottom()
{
    // The handlers capture this, so they are disconnected before anything they use is taken down.
    connections.clear();
    // The combos' pop-ups draw with the bar's look-and-feel, which goes before the combos do.
    if (headphoneMixCombo.isPopupActive() || monitorMixCombo.isPopupActive())
        juce::PopupMenu::dismissAllActiveMenus();
    headphoneMixCombo.setLookAndFeel (nullptr);
    monitorMixCombo.setLookAndFeel (nullptr);
}

void Bottom::rebuildMixLists()
{
    // Cleared silently, because the empty selection is only passing and is put back below.
    headphoneMixCombo.clear (juce::dontSendNotification);
    monitorMixCombo.clear (juce::dontSendNotification);
    const int devices = session.countConnectedDevices();
    // An item's id comes from the mix's index and not from its place in the list, so a skipped mix
    // leaves a gap and the others keep their ids.
    for (int type = 0; type <= 8; ++type)
    {
        if (! isMixOffered (session, type))
            continue;
        const auto name = mixDisplayName (static_cast<MixTypeMixora> (type), devices);
        if (name.isEmpty())
            continue;
        headphoneMixCombo.addItem (name, mixItemId (type));
        monitorMixCombo.addItem (name, mixItemId (type));
    }
    for (auto* combo : { &headphoneMixCombo, &monitorMixCombo })
    {
        // The pictures are set on the items of the combo's own menu once they have been added. The
        // item id less one is the mix's index, as in comboBoxChanged.
        auto* root = combo->getRootMenu();
        for (juce::PopupMenu::MenuItemIterator items (*root); items.next();)
            items.getItem().image = getMixIcon (items.getItem().itemID - 1);
    }
    // Selecting comes before updateMixTexts, which may replace the mix's name with PLAYBACK or
    // LISTEN.
    headphoneMixCombo.setSelectedId (mixItemId (toIndex (session.listenMix.get())), juce::dontSendNotification);
    monitorMixCombo.setSelectedId (mixItemId (toIndex (session.monitorMix.get())), juce::dontSendNotification);
    updateMixTexts();
    updateMixEnablement();
}

// When the text given to setText equals an item's, ComboBox selects that item; otherwise no item
// stays selected. PLAYBACK therefore leaves the selected id at 0, and going back to the mixer page
// selects the mix again through its name.
void Bottom::updateMixTexts()
{
    const int devices = session.countConnectedDevices();
    const bool playback = uiMode.get() == UIMode::recordings;
    const bool listening = session.anySolo.get();

    juce::String headphoneText;
    // The page outranks the solo state: the recordings page shows PLAYBACK even while a solo is
    // on.
    if (playback)
        headphoneText = upperCased ("PLAYBACK");
    else if (listening)
        headphoneText = upperCased ("LISTEN");
    else
        headphoneText = mixDisplayName (session.listenMix.get(), devices);

    // The monitor shows LISTEN only while its mix is headphone1; any other mix keeps its name
    // during a solo, although the headphone combo says LISTEN.
    juce::String monitorText;
    if (playback)
        monitorText = upperCased ("PLAYBACK");
    else if (listening && session.monitorMix.get() == MixTypeMixora::headphone1)
        monitorText = upperCased ("LISTEN");
    else
        monitorText = mixDisplayName (session.monitorMix.get(), devices);

    headphoneMixCombo.setText (headphoneText, juce::dontSendNotification);
    monitorMixCombo.setText (monitorText, juce::dontSendNotification);
}

void Bottom::updateMixEnablement()
{
    const bool playback = uiMode.get() == UIMode::recordings;
    const bool listening = session.anySolo.get();
    // With a device chosen, the mixer page shown and a solo on, a monitor mix other than
    // headphone1 stays usable while the headphone combo is dimmed. Without a device the monitor
    // combo is disabled whatever the rest says.
    const bool monitorEnabled = settings.outputDevice.get().isNotEmpty() && ! playback
                                && ! (listening && session.monitorMix.get() == MixTypeMixora::headphone1);
    const bool headphoneEnabled = ! playback && ! listening;
    monitorMixCombo.setEnabled (monitorEnabled);
    headphoneMixCombo.setEnabled (headphoneEnabled);
    monitorMixCombo.setAlpha (monitorEnabled ? 1.0f : 0.5f);
    headphoneMixCombo.setAlpha (headphoneEnabled ? 1.0f : 0.5f);
}

// The toggle state is the opposite of the mute: on means not muted. The tooltip names what the
// next click would do.
void Bottom::showHeadphoneMute (bool muted)
{
    headphoneMuteButton->setToggleState (! muted, juce::dontSendNotification);
    headphoneMuteButton->setTooltip (juce::translate (muted ? "TOOLTIP_UNMUTE_HP" : "TOOLTIP_MUTE_HP"));
}

void Bottom::showMonitorMute (bool muted)
{
    monitorMuteButton->setToggleState (! muted, juce::dontSendNotification);
    monitorMuteButton->setTooltip (juce::translate (muted ? "TOOLTIP_UNMUTE_MON" : "TOOLTIP_MUTE_MON"));
}

// Only the session is changed here; its changed signal brings the button up to date.
void Bottom::buttonClicked (juce::Button* button)
{
    if (button == headphoneMuteButton.get())
        session.headphoneMute.set (! session.headphoneMute.get());
    else if (button == monitorMuteButton.get())
        session.monitorMute.set (! session.monitorMute.get());
}

// Also runs for the delayed notifications of rebuildOutputDevices, so it sees the selection as it
// stands on delivery, not as it was when the change was made.
void Bottom::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox == &headphoneMixCombo || comboBox == &monitorMixCombo)
    {
        auto& mix = comboBox == &headphoneMixCombo ? session.listenMix : session.monitorMix;
        // Undoes the one added for the item id: id 3 gives mix value 2. With nothing selected this
        // is -1, which the test below keeps out of the session.
        const auto chosen = static_cast<MixTypeMixora> (comboBox->getSelectedId() - 1);
        // No item selected (a PLAYBACK or LISTEN text) chooses nothing.
        if (comboBox->getSelectedId() != 0 && chosen != mix.get())
            mix.set (chosen);
    }
    else if (comboBox == &deviceCombo)
    {
        // The device is stored by name, since ids are given out anew at each refill. The no-output
        // item and an empty selection both store an empty name.
        if (deviceCombo.getSelectedId() == noOutputItemId)
            settings.outputDevice.set ({});
        else
            settings.outputDevice.set (deviceCombo.getSelectedId() == 0 ? juce::String() : deviceCombo.getText());
    }
}

// Empties the combo, adds the named devices and selects the stored one. When that isn't listed,
// the no-output item is selected, and the delayed notification makes comboBoxChanged store an
// empty name, so that the setting agrees with what the combo shows.
void Bottom::rebuildOutputDevices()
{
    const auto devices = audioDevices.outputDevices;
    // An open pop-up still lists the old devices, whose ids the refill may give to others, so it
    // is closed first.
    if (deviceCombo.isPopupActive())
    {
        deviceCombo.hidePopup();
        juce::PopupMenu::dismissAllActiveMenus();
        deviceCombo.repaint();
    }

    // The notification arrives after this method has returned, when the new selection already
    // stands.
    deviceCombo.clear (juce::sendNotificationAsync);
    const auto none = juce::translate ("NO_OUTPUT_SELECTED");
    if (none.isNotEmpty())
        deviceCombo.addItem (none, noOutputItemId);

    const auto stored = settings.outputDevice.get();
    int id = noOutputItemId + 1;
    for (const auto& device : devices)
    {
        // The id counts on past a nameless device, so it is the device's index plus two: the third
        // device gets id 4 even when the second is left out.
        if (device.name.isNotEmpty())
        {
            deviceCombo.addItem (device.name, id);
            if (device.name == stored)
                deviceCombo.setSelectedId (id, juce::dontSendNotification);
        }
        ++id;
    }

    if (deviceCombo.getSelectedId() == 0)
        deviceCombo.setSelectedId (noOutputItemId, juce::sendNotificationAsync);
}

void Bottom::selectOutputDevice (const juce::String& name)
{
    int found = noOutputItemId;
    for (int i = 0; i < deviceCombo.getNumItems(); ++i)
    {
        const int id = deviceCombo.getItemId (i);
        // The no-output item is passed over, so a device name that happens to equal its label
        // can't match it.
        if (id != noOutputItemId && deviceCombo.getItemText (i) == name)
        {
            found = id;
            break;
        }
    }
    deviceCombo.setSelectedId (found, juce::dontSendNotification);
    // The monitor combo needs an output device to be usable, so a change of device has to work out
    // the enablement again.
    updateMixEnablement();
}

void Bottom::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3e3e3e), 0.0f, juce::Colour (0xff262626), (float) getHeight()));
    g.fillAll();
    if (wordmark != nullptr)
        wordmark->drawWithin (g, { 34.0f, 19.0f, 109.0f, 37.0f }, juce::RectanglePlacement::centred, 1.0f);
}

// The headphone group is placed from the left edge and the monitor group from the right, so only
// the gap between them changes. The first ends at 425 and the second begins at w - 467, so they
// overlap in a bar narrower than 892.
void Bottom::resized()
{
    const int w = getWidth();
    headphoneMuteButton->setBounds (178, 18, 41, 41);
    headphoneMixCombo.setBounds (228, 23, 197, 29);
    monitorMuteButton->setBounds (w - 467, 18, 41, 41);
    monitorMixCombo.setBounds (w - 417, 23, 196, 29);
    deviceCombo.setBounds (w - 211, 23, 196, 29);
}
