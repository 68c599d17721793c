/*
 * Shows one mixer channel and turns mouse input into changes of it. Buttons and the name editor
 * write to the channel's properties, whose changed signals call the show methods that update the
 * widgets. The fader takes another way: pollLevels(), which the owner must call regularly, carries
 * its position to the channel and also feeds the meter. The selected mix decides which controls
 * can appear: listen, mute and remove in the stream mix; link, disable and the match-stream marker
 * in the others.
 */
#include "Strip.h"

#include <app/shell/InterfaceFonts.h>
#include <sync/LevelScales.h>
#include <ui/widgets/Palette.h>
#include <ui/widgets/RecolouredImages.h>

#include <MixoraResources.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <utility>

namespace
{
constexpr juce::uint32 switchFill = 0xff3f4245;
constexpr juce::uint32 switchShapeOff = 0xff3c3d40;
constexpr juce::uint32 activeRed = 0xffc52137;
constexpr juce::uint32 inactiveGrey = 0xff424242;
constexpr juce::uint32 listenPictureColour = 0xff262626;
constexpr juce::uint32 markerBlue = 0xff0066ff;
constexpr int soundsChannelType = 16;
constexpr float lowestLevelDB = -60.0f;
constexpr float highestLevelDB = 6.0f;

std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

std::unique_ptr<juce::Drawable> mutePicture() { return picture (MixoraResources::Mute_svg, MixoraResources::Mute_svgSize); }

// An index outside 0 to 3 yields null, which onHeadphoneIndexChanged() takes as no picture to
// show.
std::unique_ptr<juce::Drawable> headphonePictureFor (int index)
{
    switch (index)
    {
        case 0: return picture (MixoraResources::Headphone1_svg, MixoraResources::Headphone1_svgSize);
        case 1: return picture (MixoraResources::Headphone2_svg, MixoraResources::Headphone2_svgSize);
        case 2: return picture (MixoraResources::Headphone3_svg, MixoraResources::Headphone3_svgSize);
        case 3: return picture (MixoraResources::Headphone4_svg, MixoraResources::Headphone4_svgSize);
        default: return nullptr;
    }
}

// Takes the drawable over and hands it back; replaceColour() changes only parts in exactly that
// colour, and null passes through.
std::unique_ptr<juce::Drawable> recoloured (std::unique_ptr<juce::Drawable> drawable, juce::uint32 from, juce::uint32 to)
{
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (from), juce::Colour (to));
    return drawable;
}

/** The bubble of a fader whose level is set on the device: its text laid out 274 pixels wide. */
class LevelDisabledBubble final : public juce::BubbleMessageComponent
{
public:
    static constexpr int textWidth = 274;

    // The text is laid out once here, because showAt() asks for the content size before the first
    // paint; 150 is the fade-out time in milliseconds.
    explicit LevelDisabledBubble (const juce::AttributedString& text) : juce::BubbleMessageComponent (150)
    {
        layout.createLayout (text, (float) textWidth);
    }

    void getContentSize (int& w, int& h) override
    {
        // Rounded up so that no line is cut; the 16 extra pixels are the 8 pixel border that
        // paintContent() takes off on each side.
        w = (int) std::ceil (layout.getWidth()) + 16;
        h = (int) std::ceil (layout.getHeight()) + 16;
    }

    void paintContent (juce::Graphics& g, int w, int h) override
    {
        layout.draw (g, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (8.0f));
    }

private:
    juce::TextLayout layout;
};
} // namespace

Strip::Strip (MixoraSession::Channel& channelToShow, MeterLevels levels, Mixer& mixerToUse, MultiTrackRecorder& recorderToUse,
              MixoraSession& sessionToUse, int type, std::unique_ptr<juce::Drawable> icon)
    : channel (channelToShow),
      meterLevels (levels),
      mixer (mixerToUse),
      recorder (recorderToUse),
      session (sessionToUse),
      channelType (type),
      muteButton ({}, juce::Colour (switchFill), 0),
      listenButton ({}, getPaletteColour (6), 0),
      linkButton ({}, juce::Colour (switchFill), 0),
      removeButton (std::make_unique<ClearButton>()),
      channelButton (type >= 0 && type <= 6 ? 45 : 33),
      disabledOverlay (std::make_unique<FillComponent> (juce::Colour (0x80000000), 0, 3.0f)),
      faderTable (LevelScales::stripLevelScale)
{
    // Allowed because paint() begins by filling the whole area with black; without that fill the
    // rounded corners would show stale pixels.
    setOpaque (true);

    MeterComponent::ColoursInfo meterColours;
    meterColours.background = juce::Colour (0x00000000);
    meterColours.off = juce::Colour (0xff282828);
    meterColours.low = juce::Colour (0xffbdff00);
    meterColours.high = juce::Colour (0xffff0000);
    meterColours.stops = { { 0.36f, juce::Colour (0xffbdff00) }, { 0.59f, juce::Colour (0xffffe600) }, { 0.9f, juce::Colour (0xffffe600) } };
    meter.colours.set (meterColours);
    meter.channelGap.set (2);
    addAndMakeVisible (meter);

    muteButton.setTooltip (juce::translate ("TOOLTIP_MUTE"));
    listenButton.setTooltip (juce::translate ("TOOLTIP_LISTEN"));
    linkButton.setTooltip (juce::translate ("TOOLTIP_LINK"));
    for (auto* button : { &muteButton, &listenButton, &linkButton })
    {
        button->setEdgeIndentProportion (0.25f);
        // Only the link button flips itself at a click. Mute and listen wait for the channel's
        // signal, so their look follows the channel, not the click.
        button->setClickingTogglesState (button == &linkButton);
        button->addListener (this);
        addChildComponent (button);
    }

    removeButton->setTooltip (juce::translate ("TOOLTIP_REMOVE_CHANNEL"));
    removeButton->addListener (this);
    addChildComponent (*removeButton);

    channelButton.setImage (std::move (icon));
    channelButton.addListener (this);
    addAndMakeVisible (channelButton);

    {
        // The marker has grey pictures for the off state and blue ones for the on state, four
        // each: normal, over, down and disabled. The button copies what it is given, so both
        // drawables may end with this block.
        auto blue = picture (MixoraResources::MatchStream_svg, MixoraResources::MatchStream_svgSize);
        auto grey = recoloured (blue->createCopy(), markerBlue, 0xff3c3c3c);
        matchStreamButton.setImages (grey.get(), grey.get(), grey.get(), grey.get(), blue.get(), blue.get(), blue.get(), blue.get());
    }
    // Only the pictures show: the strip draws the muted-in-stream mark beneath the marker.
    for (auto* button : { &matchStreamButton, &disableButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    }
    matchStreamButton.setClickingTogglesState (false);
    matchStreamButton.setTooltip (juce::translate ("TOOLTIP_MATCH_STREAM"));
    matchStreamButton.setSize (58, 28);
    matchStreamButton.addListener (this);
    addChildComponent (matchStreamButton);

    mutedInStreamActive = recoloured (mutePicture(), 0xff000000, activeRed);
    mutedInStreamInactive = recoloured (mutePicture(), 0xff000000, 0xff707070);

    // Positions move in steps of 0.01, so the fader can hold 101 values, and levels read back from
    // it fall on that grid.
    fader.setRange (0.0, 1.0, 0.01);
    fader.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    fader.setColour (juce::Slider::trackColourId, juce::Colour (0x00000000));
    // Presses pass through to the strip, whose mouseDown() decides whether a drag may start and
    // then hands the events to the fader itself.
    fader.setInterceptsMouseClicks (false, false);
    fader.setLookAndFeel (&faderLook);
    addAndMakeVisible (fader);
    addChildComponent (*disabledOverlay);

    nameLabel.setFont (getUIFontForPointHeight (12.0f, 0));
    nameLabel.setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setBufferedToImage (true);
    // The sounds strip's name cannot be edited here; the others are edited by a double click, and
    // leaving the editor keeps the text.
    if (channelType != soundsChannelType)
    {
        nameLabel.setEditable (false, true, false);
        nameLabel.addListener (this);
    }
    addAndMakeVisible (nameLabel);

    {
        auto off = picture (MixoraResources::Disable_svg, MixoraResources::Disable_svgSize);
        auto on = off->createCopy();
        setRecolouredImages (disableButton, std::move (off), std::move (on), juce::Colour (inactiveGrey),
                             juce::Colour (activeRed), juce::Colour (inactiveGrey));
    }
    disableButton.setClickingTogglesState (false);
    disableButton.setTooltip (juce::translate ("TOOLTIP_DISABLE_CHANNEL"));
    disableButton.addListener (this);
    addChildComponent (disableButton);

    // With true the listener also hears the events of nested children, so entering or pressing a
    // child still counts for the strip.
    addMouseListener (&childMouse, true);

    // The slots capture this, so the connections are kept in lists that the destructor can clear.
    ownConnections.emplace_back (headphoneIndex.changed.connect ([this] (int i) { onHeadphoneIndexChanged (i); }));
    ownConnections.emplace_back (selected.changed.connect ([this] (bool s) { showSelected (s); }));
    modelConnections.emplace_back (channel.name.changed.connect ([this] (const juce::String& n) { showName (n); }));
    modelConnections.emplace_back (channel.currentLevelDB.changed.connect ([this] (float l) { showLevel (l); }));
    modelConnections.emplace_back (channel.stereo.changed.connect ([this] (bool s) { meter.stereo.set (s); }));
    modelConnections.emplace_back (channel.currentMute.changed.connect ([this] (bool m) { showMute (m); }));
    modelConnections.emplace_back (channel.currentDisabled.changed.connect ([this] (bool d) { showDisabled (d); }));
    modelConnections.emplace_back (channel.solo.changed.connect ([this] (bool s) { listenButton.setToggleState (s, juce::dontSendNotification); }));
    modelConnections.emplace_back (channel.currentLink.changed.connect ([this] (bool k) { showLink (k); }));
    modelConnections.emplace_back (channel.colour.changed.connect ([this] (const juce::Colour& c) { showColour (c); }));
    modelConnections.emplace_back (channel.mixes[0].outputLevelDB.changed.connect ([this] (float l) { placeMatchStreamButton (l); }));
    modelConnections.emplace_back (session.selectedMix.changed.connect ([this] (const MixTypeMixora& m) { showMixMode (m); }));
    // The muted-in-stream mark and the remove button follow what they are drawn from.
    modelConnections.emplace_back (channel.mixes[0].mute.changed.connect ([this] (bool) { repaint(); }));
    modelConnections.emplace_back (recorder.recordState.changed.connect ([this] (const MultiTrackRecorder::RecordState&) { showRemoveButton(); }));

    // Connecting does not call a slot, so the present values are applied by hand. showMixMode()
    // comes after showColour(), because its refreshColours() sets the fill again, desaturated for
    // a channel that is disabled in a mix other than stream.
    listenButton.setToggleState (channel.solo.get(), juce::dontSendNotification);
    showName (channel.name.get());
    showLevel (channel.currentLevelDB.get());
    meter.stereo.set (channel.stereo.get());
    showMute (channel.currentMute.get());
    showDisabled (channel.currentDisabled.get());
    showLink (channel.currentLink.get());
    showColour (channel.colour.get());
    placeMatchStreamButton (channel.mixes[0].outputLevelDB.get());
    showMixMode (session.selectedMix.get());

    // The pointer may already rest where the strip appears; this looks once more after 50 ms, when
    // the strip can have been placed on the screen.
    deferredButtons.startTimer (50);

    // Gives mute, listen and link their pictures, which nothing above has set. Called from the
    // constructor, this runs Strip's own version, never an override.
    lookAndFeelChanged();
}

void Strip::DeferredButtons::timerCallback()
{
    // Stopping at the first call makes this a single check rather than a repeated one.
    stopTimer();
    strip.showRemoveButton();
    strip.showDisableButton();
}

Strip::~Strip()
{
    // The slots use the widgets, so they are cut off while all members still exist.
    modelConnections.clear();
    ownConnections.clear();
    removeMouseListener (&childMouse);
    // JUCE requires that no component still refers to a LookAndFeel when that is destroyed.
    fader.setLookAndFeel (nullptr);
}

//==============================================================================
float Strip::positionForLevel (float levelDB) const noexcept
{
    // A NaN would pass through the clamp below unchanged. Infinities are caught here too, so plus
    // infinity also goes to the bottom, not to the top.
    if (! std::isfinite (levelDB))
        return 0.0f;
    // The clamp keeps the lookup within -60 to 6 dB: 12 dB stands at the same position as 6 dB,
    // and -90 dB at that of -60 dB.
    return faderTable.map (juce::jlimit (lowestLevelDB, highestLevelDB, levelDB));
}

float Strip::levelForPosition (float position) const noexcept
{
    return interpolatePiecewiseLinear (faderTable, position);
}

// Compares the fader with the position seen at the last poll, so a drag reaches the channel at the
// next tick. A level set elsewhere moves the fader through showLevel(); if that changes its
// position, the next poll writes back the level that belongs to the fader's step.
void Strip::pollLevels()
{
    const auto p = (float) fader.getValue();
    const auto current = channel.currentLevelDB.get();

    // A level that is no number is replaced by the fader's, which shows it at the bottom.
    if (! (p == lastFaderPosition) || ! std::isfinite (current))
    {
        lastFaderPosition = p;
        const auto level = levelForPosition (p);
        // Avoids writing an equal value again. A NaN level equals nothing, so it does get
        // replaced.
        if (! (level == current))
            channel.currentLevelDB.set (level);
    }

    meterLevels.applyTo (meter, channel.stereo.get());
}

void Strip::refreshColours()
{
    // The disabled look belongs to mixes other than stream; in the stream mix the flag leaves the
    // tile in full colour and the overlay hidden.
    const bool active = channel.currentDisabled.get() && showsOtherMix();
    disabledOverlay->setVisible (active);

    const auto colour = channel.colour.get();
    channelButton.setFillColour (active ? colour.withSaturation (0.0f) : colour);
    channelButton.repaint();
}

void Strip::showLinkButton()
{
    linkButton.setVisible (showsOtherMix() && ! channel.currentDisabled.get());
}

void Strip::removeFromSession()
{
    session.removeChannel (channel.uid.get());
}

void Strip::setIcon (std::unique_ptr<juce::Drawable> icon)
{
    channelButton.setImage (std::move (icon));
}

bool Strip::showsOtherMix() const noexcept
{
    return session.selectedMix.get() != MixTypeMixora::stream;
}

//==============================================================================
void Strip::showLevel (float levelDB)
{
    // The fader holds a position from 0 to 1, not decibels, so the level goes through the table
    // first.
    fader.setValue (positionForLevel (levelDB), juce::sendNotificationAsync);
}

void Strip::showName (const juce::String& text)
{
    // For types 7 to 12 and 16 the stored name serves as a translation key; names of other types
    // are shown as they are.
    const bool translated = (channelType >= 7 && channelType <= 12) || channelType == soundsChannelType;
    nameLabel.setText (translated ? juce::translate (text) : text, juce::dontSendNotification);
}

void Strip::showMute (bool mute)
{
    // A change of mute ends the selection, which through its own signal makes showSelected()
    // restore the plain background.
    if (selected.get())
        selected.set (false);
    muteButton.setToggleState (mute, juce::dontSendNotification);
    repaint();
}

void Strip::showDisabled (bool disabled)
{
    if (selected.get())
        selected.set (false);
    disableButton.setToggleState (disabled, juce::dontSendNotification);
    refreshColours();
    showLinkButton();
    const auto link = channel.currentLink.get();
    matchStreamButton.setToggleState (link && ! disabled, juce::dontSendNotification);
    // Colour and clickability follow different rules: with link on and the channel disabled, the
    // marker turns grey but can still be clicked.
    matchStreamButton.setEnabled (link);
    repaint();
}

void Strip::showLink (bool link)
{
    linkButton.setToggleState (link, juce::dontSendNotification);
    // The same two rules as in showDisabled(), applied from the link side; the two places must be
    // kept in step.
    matchStreamButton.setToggleState (link && ! channel.currentDisabled.get(), juce::dontSendNotification);
    matchStreamButton.setEnabled (link);
    repaint();
}

void Strip::showColour (juce::Colour colour)
{
    channelButton.setFillColour (colour);
    channelButton.repaint();
}

void Strip::showSelected (bool isSelected)
{
    repaint();
    channelButton.setBackgroundColour (juce::Colour (isSelected ? selectedColour : backgroundColour));
    channelButton.setOutlineColour (juce::Colour (isSelected ? 0xffffffff : 0x00000000));
    channelButton.repaint();
}

// Position 0 puts the top of the marker at faderBottomCentre, position 1 puts it faderTravel
// pixels higher, and 0.5 lies midway. Only the height depends on the level.
void Strip::placeMatchStreamButton (float streamLevelDB)
{
    // std::round takes halves away from zero.
    const auto y = (int) std::round ((float) faderBottomCentre - positionForLevel (streamLevelDB) * (float) faderTravel);
    matchStreamButton.setTopLeftPosition (matchStreamButtonX, y);
}

void Strip::showMixMode (MixTypeMixora mix)
{
    const bool other = mix != MixTypeMixora::stream;
    listenButton.setVisible (! other);
    muteButton.setVisible (! other);
    matchStreamButton.setVisible (other);
    // This and the calls below read the mix from the session rather than from the argument, so
    // they rely on selectedMix holding its new value before its signal fires.
    showLinkButton();
    refreshColours();
    placeMatchStreamButton (channel.mixes[0].outputLevelDB.get());
    showRemoveButton();
    showDisableButton();
    repaint();
}

void Strip::onHeadphoneIndexChanged (int index)
{
    showLinkButton();
    if (headphonePicture != nullptr)
        removeChildComponent (headphonePicture.get());
    headphonePicture = headphonePictureFor (index);
    if (headphonePicture != nullptr)
        addAndMakeVisible (*headphonePicture);
    // A new picture has no bounds yet; resized() gives it its 30 pixel square.
    resized();
}

void Strip::showRemoveButton()
{
    // All three must hold: the recorder is idle, the stream mix is selected, and the pointer is
    // over the strip or one of its children. The disable button needs another mix, so the two can
    // share the place at the top.
    const bool visible = recorder.recordState.get() == MultiTrackRecorder::idle && ! showsOtherMix() && isMouseOver (true);
    removeButton->setVisible (visible);
    // The colour depends on the pointer being on the button itself, so it is set again at each
    // enter and exit event that arrives here.
    if (visible)
        removeButton->colour.set (juce::Colour (removeButton->isMouseOver() ? activeRed : inactiveGrey));
}

void Strip::showDisableButton()
{
    disableButton.setVisible (showsOtherMix() && isMouseOver (true));
}

void Strip::showLevelDisabledBubble()
{
    juce::AttributedString text;
    text.append (juce::translate ("TOOLTIP_LEVEL_DISABLED"), getUIFontForPointHeight (14.0f, 0), juce::Colour (0xffd9d9d9));
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);

    // The bubble deletes itself once it has faded out, or at the next click.
    auto* bubble = new LevelDisabledBubble (text);
    bubble->setAlwaysOnTop (true);
    // The bubble has no parent component, so it needs a window of its own before showAt() places
    // it; 1000 is the time in milliseconds before it fades.
    bubble->addToDesktop (0);
    bubble->showAt (&fader, text, 1000, true, true);
}

//==============================================================================
void Strip::mouseEnter (const juce::MouseEvent&)
{
    showRemoveButton();
    showDisableButton();
}

void Strip::mouseExit (const juce::MouseEvent&)
{
    showRemoveButton();
    showDisableButton();
}

void Strip::mouseDown (const juce::MouseEvent& e)
{
    // Screen coordinates are compared because the event may come from a child and be relative to
    // that child.
    if (! fader.getScreenBounds().contains (e.getScreenPosition()))
        return;

    // Checked before the selection, so a disabled fader explains itself even on a selected strip.
    if (! fader.isEnabled())
    {
        showLevelDisabledBubble();
        return;
    }

    // dragging stays false here, so the drag and the release that follow are ignored too.
    if (selected.get() || (showsOtherMix() && channel.currentDisabled.get()))
        return;

    // A command click returns the level to 0 dB and starts no drag; on Windows and Linux JUCE
    // takes Ctrl for it.
    if (e.mods.isCommandDown())
    {
        if (channel.currentLevelDB.get() != 0.0f)
            channel.currentLevelDB.set (0.0f);
        return;
    }

    // The fader does not intercept clicks, so it gets the event by hand, converted to its own
    // coordinates.
    fader.mouseDown (e.getEventRelativeTo (&fader));
    dragging = true;
}

void Strip::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        fader.mouseDrag (e.getEventRelativeTo (&fader));
}

void Strip::mouseUp (const juce::MouseEvent& e)
{
    // The slider gets a release only if it was given the press.
    if (! dragging)
        return;
    fader.mouseUp (e.getEventRelativeTo (&fader));
    dragging = false;
}

// The listener hears the strip's own events as well as its children's; without the fromChild()
// test the strip would handle its own twice. The same holds for the forwarders below.
void Strip::ChildMouseForwarder::mouseEnter (const juce::MouseEvent& e)
{
    if (fromChild (e))
        strip.mouseEnter (e);
}

void Strip::ChildMouseForwarder::mouseExit (const juce::MouseEvent& e)
{
    if (fromChild (e))
        strip.mouseExit (e);
}

void Strip::ChildMouseForwarder::mouseDown (const juce::MouseEvent& e)
{
    if (fromChild (e))
        strip.mouseDown (e);
}

void Strip::ChildMouseForwarder::mouseDrag (const juce::MouseEvent& e)
{
    if (fromChild (e))
        strip.mouseDrag (e);
}

void Strip::ChildMouseForwarder::mouseUp (const juce::MouseEvent& e)
{
    if (fromChild (e))
        strip.mouseUp (e);
}

//==============================================================================
void Strip::buttonClicked (juce::Button* button)
{
    // The branches for mute, disable, listen and link write only to the channel; the signals this
    // sends then update the buttons.
    if (button == &muteButton)
        channel.currentMute.set (! channel.currentMute.get());
    else if (button == &disableButton)
        channel.currentDisabled.set (! channel.currentDisabled.get());
    else if (button == &listenButton)
        channel.solo.set (! channel.solo.get());
    else if (button == &linkButton)
        channel.currentLink.set (! channel.currentLink.get());
    else if (button == &channelButton)
        selected.set (! selected.get());
    else if (button == &matchStreamButton)
    {
        // With command held, a click on the marker changes nothing.
        if (juce::ModifierKeys::getCurrentModifiers().isCommandDown())
            return;
        // Copies the stream mix's level and mute to the current ones. Stream at -12 dB and unmuted
        // against -20 dB and muted gives two writes; equal values give none.
        const auto& stream = channel.mixes[0];
        if (stream.outputLevelDB.get() != channel.currentLevelDB.get())
            channel.currentLevelDB.set (stream.outputLevelDB.get());
        if (stream.mute.get() != channel.currentMute.get())
            channel.currentMute.set (stream.mute.get());
    }
    else if (button == removeButton.get())
        removeFromSession();   // last: the strip may be gone when it returns
}

void Strip::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setJustification (juce::Justification::centred);
    // At most 12 characters, with no limit on which ones.
    editor.setInputRestrictions (12);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff000000));
}

void Strip::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    // Read from the editor, as the label takes over the new text only after this call. An
    // unchanged name causes no write.
    const auto text = editor.getText();
    if (text != channel.name.get())
        channel.name.set (text);
}

//==============================================================================
void Strip::lookAndFeelChanged()
{
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffbfbfbf));

    const auto white = juce::Colour (0xffffffff);
    setRecolouredImages (muteButton, mutePicture(), mutePicture(), white, white, white);
    muteButton.setShapeColours (juce::Colour (switchShapeOff), juce::Colour (0xffc30000));
    muteButton.setFillColour (getPaletteColour (6));
    muteButton.setBackgroundColour (juce::Colour (backgroundColour));

    {
        // The off picture is a white copy of the on picture, so it must be made before both are
        // moved away.
        auto listenOn = picture (MixoraResources::Listen_svg, MixoraResources::Listen_svgSize);
        auto listenOff = recoloured (listenOn->createCopy(), listenPictureColour, 0xffffffff);
        const auto asDrawn = juce::Colour (0x00000000);
        setRecolouredImages (listenButton, std::move (listenOff), std::move (listenOn), asDrawn, asDrawn, asDrawn);
    }
    listenButton.setShapeColours (juce::Colour (switchShapeOff), juce::Colour (0xff68cd57));
    listenButton.setFillColour (getPaletteColour (6));
    listenButton.setBackgroundColour (getPaletteColour (10));

    setRecolouredImages (linkButton, picture (MixoraResources::LinkOff_svg, MixoraResources::LinkOff_svgSize),
                         picture (MixoraResources::LinkOn_svg, MixoraResources::LinkOn_svgSize), white, white, white);
    linkButton.setShapeColours (juce::Colour (switchShapeOff), juce::Colour (markerBlue));
    linkButton.setFillColour (getPaletteColour (6));
    linkButton.setBackgroundColour (getPaletteColour (10));

    // Only the background and unlit colours follow the palette; the lit colours and their stops
    // from the constructor are kept.
    auto meterColours = meter.colours.get();
    meterColours.background = getPaletteColour (10);
    meterColours.off = getPaletteColour (6);
    meter.colours.set (meterColours);

    channelButton.setBackgroundColour (getPaletteColour (selected.get() ? 12 : 10));
}

void Strip::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    if (headphonePicture != nullptr)
        headphonePicture->setBounds (5, 5, 30, 30);
    disabledOverlay->setBounds (0, 0, w, h);

    const auto top = juce::jmin (h, 31);
    removeButton->setBounds ((w - 15) / 2, (top - 15) / 2 - 3, 15, 15);
    disableButton.setBounds ((w - 22) / 2, (top - 22) / 2 - 3, 22, 22);

    int y = top;
    // Hands out the height from top to bottom and never past the end. At full height the name
    // starts at 31, the tile at 61, the meter at 146 and the switches at 381, ending at 407. At a
    // height of 300 the meter gets 154 of its 206 pixels and the switches none.
    const auto take = [&] (int wanted) {
        const auto got = juce::jmax (0, juce::jmin (wanted, h - y));
        const auto at = y;
        y += got;
        return std::pair { at, got };
    };

    const auto [labelY, labelH] = take (17);
    nameLabel.setBounds (0, labelY, w, labelH);
    take (13);

    const auto [bandY, bandH] = take (60);
    channelButton.setBounds (juce::Rectangle<int> (0, bandY, w, bandH).withSizeKeepingCentre (60, 60));
    take (25);

    // At a width of 152 the meter lies at 57 to 71 and the fader at 77 to 97; the minimums shrink
    // them when the strip is too narrow.
    const auto meterX = juce::jmin (w, (w - 112) / 2 + 37);
    const auto [meterY, meterH] = take (206);
    meter.setBounds (meterX, meterY, juce::jmin (14, w - meterX), meterH);
    const auto faderX = meter.getRight() + 6;
    fader.setBounds (faderX, meterY, juce::jmax (0, juce::jmin (20, w - faderX)), meterH);
    take (29);

    const auto [rowY, rowH] = take (26);
    linkButton.setBounds (juce::Rectangle<int> (0, rowY, w, rowH).withSizeKeepingCentre (26, 26));
    // 57 is two switches of 26 with a gap of 5. The link button can use the middle of the same
    // row, as it shows only in the mixes that hide these two.
    const auto listenX = (w - 57) / 2;
    listenButton.setBounds (listenX, rowY, juce::jmax (0, juce::jmin (26, w - listenX)), rowH);
    muteButton.setBounds (listenButton.getRight() + 5, rowY, juce::jmax (0, juce::jmin (26, w - listenButton.getRight() - 5)), rowH);
}

void Strip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colour (selected.get() ? selectedColour : backgroundColour));
    const bool squareRight = channelType == soundsChannelType;
    juce::Path background;
    // The flags run top left, top right, bottom left, bottom right; the sounds strip keeps its
    // right corners square.
    background.addRoundedRectangle (0.0f, 0.0f, w + 1.0f, h, 4.0f, 4.0f, true, ! squareRight, true, ! squareRight);
    g.fillPath (background);

    // The scale beside the fader, 0 dB long and light.
    const auto centreX = fader.getX() + fader.getWidth() / 2;
    const auto x0 = (float) (centreX + 6);
    const auto firstY = (float) (fader.getY() + 15);
    auto y = firstY;
    // Eleven marks, the fifth being 0 dB. The step is 18.38 less half the thickness: 17.88 after a
    // thin mark and 17.38 after the thick one, which puts 0 dB 71.52 pixels and the last mark
    // 178.3 pixels below the first.
    for (int i = 0; i <= 10; ++i)
    {
        const bool zero = i == 4;
        const auto length = zero ? 16.0f : 8.0f;
        const auto thickness = zero ? 2.0f : 1.0f;
        g.setColour (juce::Colour (zero ? 0xffe5e5e5 : 0xff808080));
        g.drawLine (x0, y, x0 + length, y, thickness);
        y += 18.38f - 0.5f * thickness;
    }

    // The bracket left of the meter.
    g.setColour (juce::Colour (0xffababab));
    // Two arms joined by a bar on their right, 54 pixels high in all and ending one pixel short of
    // the meter.
    const auto bx = meter.getX() - 6, by = fader.getY() + 30;
    g.fillRect (bx, by, 5, 2);
    g.fillRect (bx, by + 52, 5, 2);
    g.fillRect (bx + 3, by + 2, 2, 50);

    g.setColour (getPaletteColour (5));
    // This line serves as the fader's track, whose own colour is transparent. The loop has stepped
    // once past the last mark, so 18.38 is taken off, which ends the line half a pixel above that
    // mark's centre.
    g.drawLine ((float) centreX, firstY - 1.0f, (float) centreX, y - 18.38f, 2.0f);

    if (showsOtherMix() && channel.mixes[0].mute.get())
    {
        // Red under the same condition that turns the marker blue: linked and not disabled.
        const auto& mark = channel.currentLink.get() && ! channel.currentDisabled.get() ? mutedInStreamActive : mutedInStreamInactive;
        if (mark != nullptr)
        {
            // The box follows the marker's height: a marker 28 high at y 200 has its centre at 214
            // and puts the box at 207 to 221.
            const auto box = juce::Rectangle<float> (132.0f, (float) matchStreamButton.getBounds().getCentreY() - 7.0f, 14.0f, 14.0f);
            mark->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
        }
    }
}
