/*
 * Shows one pad as a button and passes mouse presses and dropped audio files on to the pad model
 * and the assigner. The model's properties are the source of truth: their change signals rebuild
 * cached icons and flags or simply repaint, and paintButton draws from those caches and from the
 * live properties. A child view of press mode, loop and replay appears over the button under the
 * mouse. The edit mode, greying, background, owner and presentation flags are shared references,
 * so one change reaches every button connected to them. Presentation mode replaces the name and
 * picture and turns mouse input off.
 */
#include "SmartPadButton.h"

#include <app/shell/InterfaceFonts.h>

#include <MixoraResources.h>

#include <cmath>

namespace
{
using Mode = SmartPad::ModeType;
using PressMode = SmartPad::PressModeType;

constexpr juce::uint32 stateIconColour = 0x80ffffff;
constexpr juce::uint32 addIconColour = 0xff595959;
constexpr juce::uint32 selectedBodyColour = 0xff525252;
constexpr juce::uint32 idleBodyColour = 0xff1e1e1e;
// Holds no alpha of its own; paintButton adds it according to the pad's state.
constexpr juce::uint32 coverColour = 0x1e1e1e;
constexpr juce::uint32 sheenColour = 0x1affffff;
constexpr juce::uint32 textColour = 0xffdfdfdf;
constexpr juce::uint32 progressColour = 0x80dfdfdf;
constexpr float cornerSize = 2.0f;
// Height kept free at the bottom for the name, so the pictures are centred in what remains above
// it.
constexpr int textBand = 18;

std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

/** The picture with its opaque black put in colour. */
std::unique_ptr<juce::Drawable> picture (const char* data, int size, juce::Colour colour)
{
    auto drawable = picture (data, size);
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (0xff000000), colour);
    return drawable;
}

void drawCentred (juce::Graphics& g, const juce::Drawable* drawable, juce::Rectangle<float> box)
{
    if (drawable != nullptr && ! box.isEmpty())
        drawable->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
}

// Null means the mode has no picture, and paintButton then draws none.
std::unique_ptr<juce::Drawable> kindPicture (Mode mode, juce::Colour colour)
{
    using namespace MixoraResources;
    switch (mode)
    {
        case Mode::sound:       return picture (PadKindSound_svg, PadKindSound_svgSize, colour);
        case Mode::voiceEffect: return picture (PadKindEffect_svg, PadKindEffect_svgSize, colour);
        case Mode::mixerAction: return picture (PadKindMixer_svg, PadKindMixer_svgSize, colour);
        case Mode::midi:        return picture (PadKindMidi_svg, PadKindMidi_svgSize, colour);
        case Mode::none:
        case Mode::phoneBookDial:
        default:                return nullptr;
    }
}

/** The console's presentation action of a pad, by its index modulo 4. */
const char* presentationText (int index)
{
    static constexpr std::array<const char*, 4> texts { "Start Presentation", "Blank Slide (White)", "Close Presentation",
                                                        "Blank Slide (Black)" };
    // Pad 5 gets entry 1, the white slide. The index must not be negative, since the remainder
    // would be negative too. presentationPicture uses the same order, so text and picture must be
    // changed together.
    return texts[(size_t) (index % 4)];
}

std::unique_ptr<juce::Drawable> presentationPicture (int index)
{
    using namespace MixoraResources;
    switch (index % 4)
    {
        case 0:  return picture (PadPresentationStart_svg, PadPresentationStart_svgSize);
        case 1:  return picture (PadPresentationWhite_svg, PadPresentationWhite_svgSize);
        case 2:  return picture (PadPresentationClose_svg, PadPresentationClose_svgSize);
        default: return picture (PadPresentationBlack_svg, PadPresentationBlack_svgSize);
    }
}

// Turns a share from 0 to 1 into an alpha byte: 0.8 becomes 204. The negated test also catches
// NaN, which would fail a plain a <= 0 and reach the rounding.
juce::uint8 alphaByte (float a)
{
    if (! (a > 0.0f))
        return 0;
    if (a >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (a * 255.0f);
}
} // namespace

//==============================================================================
SmartPadButton::State::State (SmartPad& padToShow) : pad (padToShow)
{
    // The view covers the whole button, so it has to let the mouse through for hover and presses
    // to reach the button beneath.
    setInterceptsMouseClicks (false, false);
    connections[0] = pad.pressMode.changed.connect ([this] (PressMode) { refresh(); });
    connections[1] = pad.loop.changed.connect ([this] (bool) { refresh(); });
    connections[2] = pad.replay.changed.connect ([this] (bool) { refresh(); });
    connections[3] = pad.soundPath.changed.connect ([this] (const juce::String&) { refresh(); });
    connections[4] = pad.mode.changed.connect ([this] (Mode) { refresh(); });
    connections[5] = pad.colour.changed.connect ([this] (const juce::Colour&) { refresh(); });
    makeAddIcon();
    refresh();
}

void SmartPadButton::State::makeAddIcon()
{
    addIcon = picture (MixoraResources::PadStateAdd_svg, MixoraResources::PadStateAdd_svgSize, juce::Colour (addIconColour));
}

// Reloads the icons from the pad's current values, so any of the connected signals can call it
// without saying what changed. The pad's own colour is not used here: these icons share one
// translucent white.
void SmartPadButton::State::refresh()
{
    using namespace MixoraResources;
    const juce::Colour colour (stateIconColour);
    empty = pad.mode.get() == Mode::none;

    switch (pad.pressMode.get())
    {
        case PressMode::toggle:  pressModeIcon = picture (PadStateToggle_svg, PadStateToggle_svgSize, colour); break;
        case PressMode::hold:    pressModeIcon = picture (PadStateHold_svg, PadStateHold_svgSize, colour); break;
        case PressMode::oneShot: pressModeIcon = picture (PadStateOneShot_svg, PadStateOneShot_svgSize, colour); break;
        default:                 break;
    }

    // A one-shot pad shows loop as off and replay as on, whatever the two properties hold; paint
    // applies the same rule when it picks the boxes, so the two places must agree.
    const bool oneShot = pad.pressMode.get() == PressMode::oneShot;
    loopIcon = pad.loop.get() && ! oneShot ? picture (PadStateLoopOn_svg, PadStateLoopOn_svgSize, colour)
                                           : picture (PadStateLoopOff_svg, PadStateLoopOff_svgSize, colour);
    replayIcon = pad.replay.get() || oneShot ? picture (PadStateReplay_svg, PadStateReplay_svgSize, colour)
                                             : picture (PadStateContinue_svg, PadStateContinue_svgSize, colour);
    repaint();
}

void SmartPadButton::State::lookAndFeelChanged()
{
    makeAddIcon();
}

void SmartPadButton::State::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    // An empty pad has no settings to show, so it gets only the centred plus.
    if (empty)
    {
        drawCentred (g, addIcon.get(), juce::Rectangle<int> ((w - 15) / 2, (h - 15) / 2, 15, 15).toFloat());
        return;
    }

    // The row keeps 7 pixels free on each side and is at most 11 high. A view 100 by 100 gives a
    // row 86 wide, with q = 11 for the icon on the left; a view narrower than 14 gives 0 and not a
    // negative width.
    const int rowWidth = juce::jmax (0, w - 14);
    const int rowHeight = juce::jmax (0, juce::jmin (h, 21) - 10);
    const int q = juce::jmin (rowWidth, 11);

    juce::Rectangle<float> pressBox;
    switch (pad.pressMode.get())
    {
        case PressMode::toggle:  pressBox = { 4.0f, 3.0f, (float) juce::jmax (0, q + 4), 15.0f }; break;
        case PressMode::hold:    pressBox = { 5.0f, 5.0f, (float) q, 11.0f }; break;
        case PressMode::oneShot: pressBox = { 7.0f, 6.0f, (float) juce::jmax (0, q - 2), 9.0f }; break;
        default:                 break;
    }
    drawCentred (g, pressModeIcon.get(), pressBox);

    const bool loopOn = pad.loop.get() && pad.pressMode.get() != PressMode::oneShot;
    // Both loop boxes share one centre: at a width of 100 loopX is 35, so the on icon spans 42 to
    // 58 and the off icon 39 to 61, both around 50.
    const int loopX = (rowWidth - 16) / 2;
    drawCentred (g, loopIcon.get(),
                 loopOn ? juce::Rectangle<float> ((float) (7 + loopX), 5.5f, 16.0f, (float) juce::jmax (0, rowHeight - 1))
                        : juce::Rectangle<float> ((float) (4 + loopX), 2.5f, 22.0f, (float) juce::jmax (0, rowHeight + 5)));

    // The right icon gets what the left one leaves, up to 11. At a width of 100 the replay box
    // spans 84 to 95; at a width of 20 the left icon takes the whole row, r is 0 and the replay
    // box is empty, so drawCentred skips it.
    const int r = juce::jmin (rowWidth - q, 11);
    const bool replay = pad.replay.get() || pad.pressMode.get() == PressMode::oneShot;
    drawCentred (g, replayIcon.get(),
                 replay ? juce::Rectangle<float> ((float) (9 + rowWidth - r), 4.0f, (float) juce::jmax (0, r), (float) rowHeight)
                        : juce::Rectangle<float> ((float) (8 + rowWidth - r), 4.0f, (float) juce::jmax (0, r + 2),
                                                  (float) juce::jmax (0, rowHeight + 2)));
}

//==============================================================================
SmartPadButton::SmartPadButton (SmartPad& padToShow, SoundPadAssigner& padAssigner, LocalProperty<bool>& padsEditMode,
                                juce::AudioFormatManager& formats, LocalProperty<bool>& bankGreyed,
                                LocalProperty<juce::Colour>& bankBackground, LocalProperty<BaseSessionInfo::UID>& padsOwner,
                                LocalProperty<bool>& padsPresentation, int padIndex)
    : juce::Button ({}),
      pad (padToShow),
      assigner (padAssigner),
      editMode (padsEditMode),
      formatManager (formats),
      greyed (bankGreyed),
      background (bankBackground),
      owner (padsOwner),
      presentation (padsPresentation),
      stateView (padToShow),
      index (padIndex)
{
    // An opaque component must paint all of its bounds; the background fill at the start of
    // paintButton covers the corners outside the rounded body.
    setOpaque (true);
    // The painted result is cached, so a change of state shows up only after a repaint; that is
    // why so many signals below do nothing else.
    setBufferedToImage (true);
    // The click comes from within the base class's mouseDown, so the pad is selected on the press
    // and before this class starts it.
    setTriggeredOnMouseDown (true);
    // Added hidden; refreshStateView decides when it shows.
    addChildComponent (stateView);

    auto repaintOnly = [this] { repaint(); };
    auto refreshView = [this] { refreshStateView (isMouseOver (true)); };
    connections[0] = selected.changed.connect ([repaintOnly] (bool) { repaintOnly(); });
    connections[1] = pad.active.changed.connect ([refreshView] (bool) { refreshView(); });
    connections[2] = pad.name.changed.connect ([refreshView] (const juce::String&) { refreshView(); });
    connections[3] = pad.soundPath.changed.connect ([refreshView] (const juce::String&) { refreshView(); });
    connections[4] = pad.mode.changed.connect ([this] (Mode) { refreshIcon(); });
    connections[5] = pad.colour.changed.connect ([this] (const juce::Colour&) { refreshIcon(); });
    connections[6] = pad.pressed.changed.connect ([repaintOnly] (bool) { repaintOnly(); });
    connections[7] = pad.progress.changed.connect ([repaintOnly] (float) { repaintOnly(); });
    connections[8] = editMode.changed.connect ([repaintOnly] (bool) { repaintOnly(); });
    // The assigner's job starting and ending, and its progress, change the pie.
    connections[9] = assigner.started.connect ([repaintOnly] (SoundPadAssigner::State) { repaintOnly(); });
    connections[10] = assigner.finished.connect ([repaintOnly] (SoundPadAssigner::State) { repaintOnly(); });
    connections[11] = assigner.progress.changed.connect ([repaintOnly] (double) { repaintOnly(); });
    connections[12] = greyed.changed.connect ([this] (bool) { refreshIcon(); });
    connections[13] = background.changed.connect ([repaintOnly] (const juce::Colour&) { repaintOnly(); });
    connections[14] = pad.isSupported.changed.connect ([this] (bool s) { supportedChanged (s); });
    connections[15] = presentation.changed.connect ([this] (bool on) { setPresentationMode (on); });

    // Signals report only later changes, so the present state is applied once by hand.
    setPresentationMode (presentation.get());
    refreshIcon();
    refreshStateView (isMouseOver (true));
}

SmartPadButton::~SmartPadButton()
{
    // Disconnecting by hand first keeps a signal from calling into a button whose members are
    // already being destroyed.
    for (auto& c : connections)
        c.disconnect();
}

// An invalid owner uid marks the pads as local; with any other owner the mouse handlers leave the
// pad's pressed flag alone.
bool SmartPadButton::isLocalPads() const noexcept
{
    return owner.get() == BaseSessionInfo::UID::invalid();
}

void SmartPadButton::refreshIcon()
{
    kindIcon.reset();
    auto colour = pad.colour.get();

    if (greyed.get())
    {
        // Grey takes the strongest of the three channels, so the icon keeps its peak level: (200,
        // 120, 40) becomes (200, 200, 200). The alpha is kept, and the pad's stored colour stays
        // untouched.
        const auto level = juce::jmax (colour.getRed(), colour.getGreen(), colour.getBlue());
        colour = juce::Colour (level, level, level, colour.getAlpha());
    }

    kindIcon = kindPicture (pad.mode.get(), colour);
    refreshStateView (isMouseOver (true));
}

// The mouse state is passed in because the enter and move handlers already know it, while signal
// handlers have to ask. It also updates the empty flag that paintButton uses, so it must run after
// a mode change even with the mouse elsewhere.
void SmartPadButton::refreshStateView (bool mouseOver)
{
    const auto mode = pad.mode.get();
    empty = mode == Mode::none;
    // Only empty and sound pads have this view, and a playing pad hides it so that the progress
    // ring stays clear.
    stateView.setVisible ((mode == Mode::none || mode == Mode::sound) && mouseOver && ! pad.active.get() && ! presentation.get());
    repaint();
}

// Hides without asking where the mouse is, since focus can be lost while the mouse is still over
// the button.
void SmartPadButton::hideStateView()
{
    empty = pad.mode.get() == Mode::none;
    stateView.setVisible (false);
    repaint();
}

void SmartPadButton::setPresentationMode (bool on)
{
    // An unsupported pad is drawn at half strength, except in presentation mode, where its own
    // function does not matter; supportedChanged keeps the same rule.
    setAlpha (pad.isSupported.get() || on ? 1.0f : 0.5f);

    if (on)
    {
        // The overlay text takes the place of the pad's name in paintButton, and clearing it
        // brings the name back.
        overlayText = juce::translate (presentationText (index));
        presentationIcon = presentationPicture (index);
    }
    else
    {
        overlayText.clear();
        presentationIcon.reset();
    }

    // While presenting, the button and its children let the mouse through to whatever lies behind.
    setInterceptsMouseClicks (! on, ! on);
    repaint();
}

void SmartPadButton::supportedChanged (bool isSupported)
{
    setAlpha (isSupported || presentation.get() ? 1.0f : 0.5f);
}

void SmartPadButton::clicked (const juce::ModifierKeys& modifiers)
{
    // Stored before the base call, so the click's listeners can already read which keys were held.
    clickModifiers = modifiers;
    juce::Button::clicked (modifiers);
}

void SmartPadButton::mouseDown (const juce::MouseEvent& e)
{
    // The base sends the click to the bank, which may select this pad.
    juce::Component::SafePointer<SmartPadButton> self (this);
    // The click handlers run inside this call and may delete the button, so no member may be
    // touched before the pointer has been checked.
    juce::Button::mouseDown (e);
    if (self == nullptr)
        return;

    // The file check comes last because it can open a message box; a right click, an edit or an
    // empty pad must not trigger it.
    if (isLocalPads() && ! editMode.get() && ! presentation.get() && pad.mode.get() != Mode::none && e.mods.isLeftButtonDown()
        && checkPadFiles())
        pad.pressed.set (true);
}

void SmartPadButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<SmartPadButton> self (this);
    juce::Button::mouseUp (e);
    if (self == nullptr)
        return;

    // The release does not test the button or the mode again, so a mode changed during the press
    // cannot leave the pad held.
    if (isLocalPads() && ! editMode.get() && ! presentation.get())
        pad.pressed.set (false);
}

void SmartPadButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    refreshStateView (true);
}

// Moving repeats the refresh, which brings the state view back after a focus loss hid it with the
// mouse still inside.
void SmartPadButton::mouseMove (const juce::MouseEvent& e)
{
    juce::Button::mouseMove (e);
    refreshStateView (true);
}

void SmartPadButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    hideStateView();
}

void SmartPadButton::focusLost (juce::Component::FocusChangeType cause)
{
    juce::Button::focusLost (cause);
    hideStateView();
}

void SmartPadButton::lookAndFeelChanged()
{
    juce::Button::lookAndFeelChanged();
    refreshStateView (isMouseOver (true));
}

void SmartPadButton::resized()
{
    stateView.setBounds (getLocalBounds());
}

// Tells whether a press may start the pad. An empty pad gives false silently; a pad whose chosen
// file is gone gives false and opens a message. An empty path passes, because there is no file to
// miss.
bool SmartPadButton::checkPadFiles()
{
    const auto mode = pad.mode.get();
    if (mode == Mode::none)
        return false;

    LocalProperty<juce::String>* tested = nullptr;
    // Sound pads are tested by their sound file; otherwise a file matters only for the censor
    // action with a custom sound switched on.
    if (mode == Mode::sound)
        tested = &pad.soundPath;
    else if (pad.mixerAction.get() == SmartPad::MixerActionType::censor && pad.censorCustom.get())
        tested = &pad.censorPath;

    if (tested == nullptr || tested->get().isEmpty() || juce::File (tested->get()).exists())
        return true;

    const bool censor = tested == &pad.censorPath;
    const auto path = tested->get();
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (juce::translate ("SOUNDPAD_FILE_ERROR_TITLE"))
                                      .withMessage (juce::translate ("SOUNDPAD_FILE_ERROR_MESSAGE") + " " + path)
                                      .withButton (juce::translate ("CLOSE"))
                                      .withAssociatedComponent (this),
                                  [self = juce::Component::SafePointer<SmartPadButton> (this), censor] (int) {
                                      // The pad outlives its button; a button rebuilt meanwhile leaves the pad
                                      // as it is, and the next press asks again.
                                      if (self == nullptr)
                                          return;
                                      // Forgetting the lost file lets the next press through, as
                                      // an empty path passes the check. For the censor sound the
                                      // custom switch goes off as well.
                                      auto& p = self->pad;
                                      if (censor)
                                      {
                                          p.censorPath.set ({});
                                          p.censorCustom.set (false);
                                      }
                                      else
                                      {
                                          p.soundPath.set ({});
                                      }
                                  });
    // The message box does not block, so this press is refused before the user has answered.
    return false;
}

// Accepts one file, and only on an empty or sound pad, so a drop cannot overwrite an effect, mixer
// or MIDI pad.
bool SmartPadButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    const auto mode = pad.mode.get();
    if (files.size() != 1 || (mode != Mode::none && mode != Mode::sound) || editing.get() || presentation.get())
        return false;

    // The file is opened for real instead of judged by its extension; no reader, a zero sample
    // rate or a length of zero means it cannot be used.
    const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (juce::File (files[0])));
    return reader != nullptr && reader->sampleRate > 0.0 && reader->lengthInSamples != 0;
}

void SmartPadButton::fileDragEnter (const juce::StringArray& files, int, int)
{
    // Previews the name in place of the pad's own; fileDragExit or the end of a drop must clear it
    // again.
    overlayText = files.isEmpty() ? juce::String() : juce::File (files[0]).getFileNameWithoutExtension();
    repaint();
}

void SmartPadButton::fileDragExit (const juce::StringArray&)
{
    overlayText.clear();
    repaint();
}

void SmartPadButton::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    const auto path = files[0];

    // With no sound to lose, the file is assigned at once; otherwise the user is asked first.
    if (pad.soundPath.get().isEmpty())
    {
        // The target goes first, because assignFile is given only the path.
        assigner.targetPad.set (index);
        assigner.assignFile (path);
        overlayText.clear();
        repaint();
        return;
    }

    // The path is captured by value because the answer comes after this method has returned. Until
    // then the overlay keeps showing the dropped file's name, and the callback clears it whatever
    // the answer.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle (juce::translate ("SOUNDPAD_REPLACE") + " " + juce::File (pad.soundPath.get()).getFileName())
                                      .withMessage (juce::translate ("SOUNDPAD_REPLACE_CONFIRMATION"))
                                      .withButton (juce::translate ("CANCEL"))
                                      .withButton (juce::translate ("SOUNDPAD_REPLACE"))
                                      .withAssociatedComponent (this),
                                  [self = juce::Component::SafePointer<SmartPadButton> (this), path] (int result) {
                                      if (self == nullptr)
                                          return;
                                      if (result == 1)
                                      {
                                          self->assigner.targetPad.set (self->index);
                                          self->assigner.assignFile (path);
                                      }
                                      self->overlayText.clear();
                                      self->repaint();
                                  });
}

// An assigner job for this pad comes before the pad's own progress. Without one, a pad that is not
// a sound shows a full pie and a sound pad its playing position. A value that is not finite gives
// 0, and the rest is limited to 0 to 1.
float SmartPadButton::getProgressShare() const
{
    double p = 0.0;
    if (assigner.getJobPad() == index)
        p = assigner.progress.get();
    else if (pad.mode.get() != Mode::sound)
        p = 1.0;
    else
        p = pad.progress.get();

    return std::isfinite (p) ? (float) juce::jlimit (0.0, 1.0, p) : 0.0f;
}

// Paints from back to front: background, body, cover, sheen, text, picture, progress. The order
// matters because the cover and the sheen are translucent and tint only what is already there.
void SmartPadButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    const auto bounds = getLocalBounds().toFloat();
    const bool active = pad.active.get();

    g.fillAll (background.get());

    // An empty pad has no body, so the background shows through its cover; an active pad needs
    // none, as its cover is opaque.
    if (! empty && ! active)
    {
        g.setColour (juce::Colour (selected.get() ? selectedBodyColour : idleBodyColour));
        g.fillRoundedRectangle (bounds, cornerSize);
    }

    // The cover's alpha sets how much shows through: an idle pad at 0.8 lets a fifth of the body
    // colour pass, and hovering at 0.9 lets less.
    float a = 0.0f;
    if (active)
        a = empty ? 0.75f : 1.0f;
    else if (isMouseOver (true))
        a = empty ? 0.75f : 0.9f;
    else
        a = empty ? 0.5f : 0.8f;
    g.setColour (juce::Colour (coverColour).withAlpha (alphaByte (a)));
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setGradientFill (juce::ColourGradient (juce::Colour (sheenColour), 0.0f, 0.0f, juce::Colour (0x00ffffff), 0.0f, (float) h, false));
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setColour (juce::Colour (textColour));
    g.setFont (getUIFontForPointHeight (11.0f, 0));
    g.drawFittedText (overlayText.isNotEmpty() ? overlayText : pad.name.get(), getLocalBounds().reduced (2),
                      juce::Justification::centredBottom, 2, 1.0f);

    // Splits the height into the text band, a top margin and the picture area. A height of 90
    // gives 18, 5 and 67; a height of 20 gives 18, 2 and 0, so no part goes negative.
    const int band = juce::jmin (h, textBand);
    const int m = juce::jmin (h - band, 5);
    const int b = h - band - m;

    if (! empty && kindIcon != nullptr && presentationIcon == nullptr)
    {
        juce::Rectangle<int> box;
        switch (pad.mode.get())
        {
            case Mode::voiceEffect: box = { (w - 39) / 2, m + (b - 39) / 2, 39, 39 }; break;
            case Mode::midi:        box = { (w - 50) / 2, m + (b - 60) / 2, 50, 60 }; break;
            case Mode::none:
            case Mode::sound:
            case Mode::mixerAction:
            case Mode::phoneBookDial:
            // The sizes are fixed and only the position follows the button: at 100 by 90 this box
            // starts at (33, 22).
            default:                box = { (w - 34) / 2, m + (b - 32) / 2, 34, 32 }; break;
        }
        drawCentred (g, kindIcon.get(), box.toFloat());
    }

    // Replaces the kind picture, which the test above skips while this one is set.
    if (presentationIcon != nullptr)
        drawCentred (g, presentationIcon.get(), juce::Rectangle<int> ((w - 51) / 2, (b - 43) / 2 + m - 5, 51, 43).toFloat());

    if (active)
    {
        const auto area = juce::Rectangle<int> (0, m, w, b).toFloat();
        g.setColour (juce::Colour (progressColour));
        g.drawEllipse (area.withSizeKeepingCentre (53.0f, 53.0f), 3.0f);

        // The pie starts at twelve o'clock and grows clockwise inside the ring: a share of 0.25
        // fills the first quarter. At 0 only the ring is drawn.
        const float p = getProgressShare();
        if (p > 0.0f)
        {
            juce::Path pie;
            pie.addPieSegment (area.withSizeKeepingCentre (43.0f, 43.0f), 0.0f, p * juce::MathConstants<float>::twoPi, 0.0f);
            g.fillPath (pie);
        }
    }
}
