/*
 * Turns clicks and timer ticks into calls on the recorder, and the recorder's state back into the
 * look of the buttons. A click on record never changes the button itself: it starts or stops the
 * recorder, whose state signal then sets the toggle, tooltip, marker button and menu. Two timers
 * run beside this, a fast one for the time and the master meter and a slow one that checks the
 * free space and may end a take. Clicks on the settings button and the new-microphones icon only
 * send a menu option on the shared signal. The slots and timers use the children, so both are set
 * up after the children exist and taken down before they go.
 */
#include "Top.h"

#include "MainMenuButton.h"
#include "MeterComponent.h"
#include "MeterLevels.h"
#include "TopMixSelector.h"
#include "TopModeSelector.h"
#include "TopNewMicrophonesIcon.h"
#include "TopNewMicrophonesPopover.h"

#include <app/settings/TextFormatting.h>
#include <app/shell/InterfaceFonts.h>
#include <engine/mixer/Mixer.h>
#include <session/MixoraSession.h>
#include <ui/widgets/CircledButton.h>
#include <ui/widgets/ColouredDrawableButton.h>
#include <ui/widgets/RecolouredImages.h>

#include <MixoraResources.h>

namespace
{
// The result is null when the data cannot be read as a picture, so a caller that changes the
// drawable has to check it first.
std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

// Starting counts as active, so a take can be halted or marked before the recorder reports that it
// is recording.
bool isActive (MultiTrackRecorder::RecordState state)
{
    return state == MultiTrackRecorder::starting || state == MultiTrackRecorder::recording;
}

juce::String formatTakeTime (float seconds)
{
    return formatDuration (seconds, false, true);
}

constexpr juce::uint32 markerBlue = 0xff18a0fb;
constexpr juce::uint32 markerBluePressed = 0xff1485d1;
} // namespace

Top::Top (Mixer& mixerToUse, MultiTrackRecorder& recorderToUse, HidDevices& devices, GenericFirmwareUpdater& updater,
          MixoraSession& sessionToUse, MixoraKeyListener& keyListener, MenuSignal& menuSignal, LocalProperty<UIMode>& mode,
          LocalProperty<MixTypeMixora>& selectedMix, LocalProperty<bool>& assignmentShown, LocalProperty<bool>& windowActive)
    : mixer (mixerToUse),
      recorder (recorderToUse),
      hidDevices (devices),
      firmwareUpdater (updater),
      session (sessionToUse),
      mainMenuSelected (menuSignal),
      uiMode (mode),
      assignmentWindowShown (assignmentShown),
      windowIsActive (windowActive)
{
    // Holds because paint covers the whole area with a gradient of two opaque colours.
    setOpaque (true);
    // The folder is read on each call, so a folder changed later is followed without setting a new
    // source. JUCE reports 0 bytes when it cannot find the free space, which counts as too little.
    freeSpace = [this] { return juce::File (recorder.getFolder()).getBytesFreeOnVolume(); };

    markerButton = std::make_unique<ColouredDrawableButton> ("markerButton", juce::Colour (0x00000000), 1);
    timeLabel = std::make_unique<juce::Label>();
    meter = std::make_unique<MeterComponent> (MeterComponent::horizontal);
    recordButton = std::make_unique<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageFitted);
    mainMenuButton = std::make_unique<MainMenuButton> (keyListener, mainMenuSelected);
    modeSelector = std::make_unique<ModeSelector> (uiMode, recorder.recordState);
    settingsButton = std::make_unique<CircledButton> (picture (MixoraResources::SystemSliders_svg, MixoraResources::SystemSliders_svgSize),
                                                      juce::Point<int> (0, 0));
    mixSelector = std::make_unique<MixSelector> (session, selectedMix);
    newMicrophonesIcon = std::make_unique<NewMicrophonesIcon>();
    newMicrophonesPopover = std::make_unique<NewMicrophonesPopover> (hidDevices, session, mainMenuSelected);

    // The take's time.
    timeLabel->setFont (getUIFontForPointHeight (42.0f, 1));
    timeLabel->setColour (juce::Label::textColourId, juce::Colour (0xfff9f9f9));
    timeLabel->setText (formatTakeTime (0.0f), juce::dontSendNotification);
    timeLabel->setJustificationType (juce::Justification (juce::Justification::right | juce::Justification::verticallyCentred));
    // The text is drawn into a cached image, so repaints around the label do not render the large
    // font again; the levels timer sets the text up to 20 times a second.
    timeLabel->setBufferedToImage (true);
    addAndMakeVisible (*timeLabel);

    // The marker button: a blue glyph on a grey disc (the disc's colour comes with the look-and-feel).
    auto marker = picture (MixoraResources::Marker_svg, MixoraResources::Marker_svgSize);
    if (marker != nullptr)
        marker->replaceColour (juce::Colour (0xffffffff), juce::Colour (0xff000000));
    setRecolouredImages (*markerButton, std::move (marker), nullptr, juce::Colour (markerBlue), juce::Colour (markerBlue),
                         juce::Colour (markerBluePressed));
    markerButton->setEdgeIndentProportion (0.09f);
    markerButton->addListener (this);
    markerButton->setOpaque (false);
    // Added hidden; onRecordStateChanged shows it once a WAV take is recording.
    addChildComponent (*markerButton);

    // The record button: green while idle, red while a take runs.
    {
        auto off = picture (MixoraResources::RecordOff_svg, MixoraResources::RecordOff_svgSize);
        auto on = picture (MixoraResources::RecordOn_svg, MixoraResources::RecordOn_svgSize);
        // The first four pictures are for the off state (normal, over, down, disabled), the last
        // four for the on state. The button keeps its own copies, so the local drawables may go at
        // the end of the block.
        recordButton->setImages (off.get(), off.get(), off.get(), off.get(), on.get(), on.get(), on.get(), on.get());
        recordButton->setEdgeIndent (3);
    }
    // The toggle state follows the recorder, not the click: a start that does not lead to
    // recording leaves the button green.
    recordButton->setClickingTogglesState (false);
    recordButton->addListener (this);
    addAndMakeVisible (*recordButton);

    // The master meter.
    MeterComponent::ColoursInfo colours;
    colours.background = juce::Colour (0x00000000);
    colours.off = juce::Colour (0xff545454);
    colours.low = juce::Colour (0xffbdff00);
    colours.high = juce::Colour (0xffff0000);
    colours.stops = { { 0.36f, juce::Colour (0xffbdff00) }, { 0.59f, juce::Colour (0xffffe600) }, { 0.9f, juce::Colour (0xffffe600) } };
    meter->colours.set (colours);
    meter->stereo.set (true);
    meter->channelGap.set (5);
    addAndMakeVisible (*meter);
    addAndMakeVisible (*mainMenuButton);
    addAndMakeVisible (*modeSelector);

    settingsButton->setTooltip (juce::translate ("TOOLTIP_WINDOWS_SETTINGS"));
    settingsButton->addListener (this);
    addAndMakeVisible (*settingsButton);
    addAndMakeVisible (*mixSelector);

    // The icon's clicks arrive in this component's mouseUp; false leaves out events from the
    // icon's own children.
    newMicrophonesIcon->addMouseListener (this, false);
    addChildComponent (*newMicrophonesIcon);

    connections.emplace_back (recorder.recordState.changed.connect ([this] (MultiTrackRecorder::RecordState s) { onRecordStateChanged (s); }));
    // A change of the channel list closes an open mix menu.
    connections.emplace_back (session.channelsChanged.connect ([this] { mixSelector->menuOpen.set (false); }));
    connections.emplace_back (uiMode.changed.connect ([this] (UIMode m) { onUIModeChanged (m); }));
    connections.emplace_back (assignmentWindowShown.changed.connect ([this] (bool shown) { onAssignmentWindowShown (shown); }));
    connections.emplace_back (windowIsActive.changed.connect ([] (bool) {}));

    // Brings the buttons in line with a recorder that may already be running. It uses the popover
    // and the icon, so it has to come after both are made.
    onRecordStateChanged (recorder.recordState.get());
    startTimer (levelsTimer, 50);
    startTimer (availabilityTimer, 500);
    // Sets the record button now rather than at the first tick, half a second later.
    updateRecordAvailability();
    lookAndFeelChanged();
}

Top::~Top()
{
    // Timers and connections end first, since their callbacks use the children. The children then
    // go in the reverse order of their making.
    stopTimer (levelsTimer);
    stopTimer (availabilityTimer);
    connections.clear();
    newMicrophonesPopover.reset();
    newMicrophonesIcon.reset();
    mixSelector.reset();
    settingsButton.reset();
    modeSelector.reset();
    mainMenuButton.reset();
    recordButton.reset();
    meter.reset();
    timeLabel.reset();
    markerButton.reset();
}

void Top::setFreeSpaceSource (FreeSpaceSource source)
{
    // An empty source counts as no free space: the check that follows disables recording and stops
    // a running take.
    freeSpace = std::move (source);
    updateRecordAvailability();
}

void Top::onRecordStateChanged (MultiTrackRecorder::RecordState state)
{
    // Only recording itself takes this branch. While starting, the button stays green, the marker
    // button hidden and the time at zero.
    if (state == MultiTrackRecorder::recording)
    {
        // The comparison is exact: the marker button appears for ".wav" and for no other spelling.
        markerButton->setVisible (recorder.extension.get() == ".wav");
        recordButton->setToggleState (true, juce::dontSendNotification);
        recordButton->setTooltip (juce::translate ("TOOLTIP_REC_ON"));
        newMicrophonesPopover->clearAndDismiss();
        // The other branch does not show the icon again, so the end of a take does not bring it
        // back.
        newMicrophonesIcon->setVisible (false);
    }
    else
    {
        markerButton->setVisible (false);
        recordButton->setToggleState (false, juce::dontSendNotification);
        recordButton->setTooltip (juce::translate ("TOOLTIP_REC_OFF"));
        timeLabel->setText (formatTakeTime (0.0f), juce::dontSendNotification);
    }
    // The slot may run while the state moves on: read it again.
    mainMenuButton->setEnabled (recorder.recordState.get() != MultiTrackRecorder::recording);
}

void Top::onUIModeChanged (UIMode mode)
{
    updateRecordAvailability();
    // A take never survives a page change; stop on an idle recorder changes nothing.
    stopTake (true);
    mixSelector->setVisible (mode == UIMode::liveMixer);
}

void Top::onAssignmentWindowShown (bool shown)
{
    if (shown)
        newMicrophonesPopover->clearAndDismiss();
}

// The state is read once, before the halt request, so stop still follows if that request moves the
// recorder on. A recording take gets requestStop and then stop; an idle recorder gets stop only
// when evenWhenIdle is true, and nothing otherwise.
void Top::stopTake (bool evenWhenIdle)
{
    const auto state = recorder.recordState.get();
    if (isActive (state))
        recorder.requestStop();
    if (evenWhenIdle || state != MultiTrackRecorder::idle)
        recorder.stop();
}

void Top::updateRecordAvailability()
{
    // Strictly more than the minimum is needed: 52428800 free bytes (50 x 1024 x 1024) are too
    // few, one more is enough.
    const bool enoughSpace = freeSpace != nullptr && freeSpace() > minimumFreeBytes;
    if (! enoughSpace && recorder.recordState.get() != MultiTrackRecorder::idle)
        stopTake (false);

    // Enough space alone does not enable the button; the live mixer page must be shown too. A take
    // cut short by low space is stopped above, because a disabled button takes no click to stop
    // it.
    recordButton->setEnabled (enoughSpace && uiMode.get() == UIMode::liveMixer);
    recordButton->setAlpha (recordButton->isEnabled() ? 1.0f : 0.5f);
}

void Top::buttonClicked (juce::Button* button)
{
    if (button == recordButton.get())
    {
        // Only an idle recorder starts. A click in any other state, starting included, stops, so a
        // quick second click cancels the take instead of starting another.
        if (recorder.recordState.get() == MultiTrackRecorder::idle)
            recorder.start();
        else
            stopTake (false);
    }
    else if (button == markerButton.get())
    {
        if (isActive (recorder.recordState.get()))
            recorder.addMarker();
    }
    else if (button == settingsButton.get())
    {
        mainMenuSelected (MainMenuOption::applicationVolumes);
    }
}

void Top::mouseUp (const juce::MouseEvent& e)
{
    // The bar's own mouse events arrive here as well; eventComponent tells the icon's apart.
    if (e.eventComponent == newMicrophonesIcon.get())
        mainMenuSelected (MainMenuOption::channelAssignment);
}

void Top::timerCallback (int timerId)
{
    if (timerId == levelsTimer)
    {
        // The time is refreshed on the live mixer page only, whereas the meter below moves on
        // every page.
        if (uiMode.get() == UIMode::liveMixer)
            timeLabel->setText (formatTakeTime (recorder.getRecordedSeconds()), juce::dontSendNotification);
        MeterLevels (&mixer.masterMeters).applyTo (*meter, true);
    }
    else if (timerId == availabilityTimer)
    {
        updateRecordAvailability();
    }
}

void Top::lookAndFeelChanged()
{
    // The constructor calls this once for the first colours; the check covers a call made while
    // the button does not exist.
    if (markerButton != nullptr)
        markerButton->setShapeColours (juce::Colour (0xff5b5b5b), juce::Colour (0xff5b5b5b));
}

void Top::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3e3e3e), 0.0f, juce::Colour (0xff262626), (float) getHeight()));
    g.fillAll();

    g.setFont (getUIFontForPointHeight (8.0f, 1));
    g.setColour (juce::Colour (0xffffffff));
    const auto m = meter->getBounds();
    // The letters start 30 pixels left of the meter and reach 2 pixels past it above and below.
    // With the meter at y 8 and 21 high, the area runs from 6 to 31: L gets the upper 12 pixels, R
    // the lower 13.
    const juce::Rectangle<int> labels (m.getX() - 30, m.getY() - 2, m.getWidth(), m.getHeight() + 4);
    auto upper = labels;
    const auto top = upper.removeFromTop (labels.getHeight() / 2);
    g.drawText ("L", top, juce::Justification::topLeft, true);
    g.drawText ("R", upper, juce::Justification::bottomLeft, true);
}

void Top::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    meter->setBounds (w / 2 - 143, 8, 287, 21);
    // A bar lower than 37 pixels would put the selector above its top edge, so the selector keeps
    // its former bounds.
    if (h >= 37)
        mixSelector->setBounds ((w - 318) / 2, h - 37, 318, 37);

    // From the left: record, time, marker; each column takes at most what is left.
    auto left = getLocalBounds();
    left.removeFromLeft (19);
    const auto recordColumn = left.removeFromLeft (50);
    // The button is 5 pixels wider than its column and starts 2 to the left: the column covers 19
    // to 69, the button 17 to 72. With enough width, the time follows at 80 to 240 and the marker
    // at 251 to 281.
    recordButton->setBounds (recordColumn.getX() - 2, (h - 55) / 2, juce::jmin (55, recordColumn.getWidth() + 5), 55);
    left.removeFromLeft (11);
    const auto timeColumn = left.removeFromLeft (160);
    timeLabel->setBounds (timeColumn.getX(), (h - 40) / 2 - 3, timeColumn.getWidth(), 40);
    left.removeFromLeft (11);
    const auto markerColumn = left.removeFromLeft (30);
    markerButton->setBounds (markerColumn.getX(), (h - 30) / 2, markerColumn.getWidth(), 30);

    // From the right: the main menu, the sound settings, the page switch.
    auto right = getLocalBounds();
    // At width 1000 the menu covers 963 to 985, the settings button 875 to 916 and the page switch
    // 748 to 867.
    right.removeFromRight (15);
    const auto menuColumn = right.removeFromRight (22);
    mainMenuButton->setBounds (menuColumn.getX(), (h - 17) / 2, menuColumn.getWidth(), 17);
    right.removeFromRight (47);
    const auto settingsColumn = right.removeFromRight (41);
    settingsButton->setBounds (settingsColumn.getX(), (h - 41) / 2, settingsColumn.getWidth(), 41);
    right.removeFromRight (8);
    const auto modeColumn = right.removeFromRight (119);
    modeSelector->setBounds (modeColumn.getX(), (h - 58) / 2, modeColumn.getWidth(), 58);

    // Horizontally this lies within the settings column (880 to 900 at width 1000). The icon was
    // added last of the children, so it is drawn in front.
    newMicrophonesIcon->setBounds (w - 120, 33, 20, 20);
}
