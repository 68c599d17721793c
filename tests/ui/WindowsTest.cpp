// Real windows on the X display: alert boxes answering keys, the colour pop-over's call-out boxes and
// a window holding every widget, captured from the screen.
#include "UiImages.h"

#include <app/shell/Localisation.h>
#include <support/MessageLoop.h>
#include <support/PrivateXServer.h>
#include <ui/widgets/ChannelButton.h>
#include <ui/widgets/CircledButton.h>
#include <ui/widgets/ClearButton.h>
#include <ui/widgets/ColouredDrawableButton.h>
#include <ui/widgets/ColourPicker.h>
#include <ui/widgets/ColourPickerPopover.h>
#include <ui/widgets/InfoButton.h>
#include <ui/widgets/LevelSliderLookAndFeel.h>
#include <ui/widgets/ProgressOverlay.h>
#include <ui/widgets/RecolouredImages.h>
#include <ui/widgets/TalmirLookAndFeel.h>
#include <ui/widgets/ToggleButton.h>

#include <gtest/gtest.h>

// Its windows take the keyboard focus, the pointer and screen captures: on a display of their own.
MIXORA_OWN_X_SERVER ("WindowsTest");

namespace
{
using uitest::pixel;

// Each test gets a fresh look-and-feel that is the JUCE default while its body runs. gtest calls
// TearDown after a skipped SetUp too, so the clean-up has to work when nothing was installed.
class WindowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! uitest::hasDisplay())
            GTEST_SKIP() << "needs an X display";

        loadLocalisation ("en");
        // Makes JUCE build its own AlertWindow components; a native dialog would never turn up in
        // currentAlert().
        lf.setUsingNativeAlertWindows (false);
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    }

    void TearDown() override
    {
        // Let closing boxes finish deleting themselves while the look-and-feel is still there.
        testsupport::runMessageLoopFor (50);
        // lf is destroyed with the fixture right after this, so the default must stop pointing at
        // it first.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Declared before lf because lf's constructor takes it; members are built in this order and
    // destroyed in reverse.
    LocalProperty<juce::String> language { "en" };
    TalmirLookAndFeel lf { language };
};

// Returns the alert in front, or null when nothing is modal or the front modal component is
// something other than an AlertWindow. Tests poll it, since showAsync returns before the box is
// up.
juce::AlertWindow* currentAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    // Index 0 is the front-most modal component.
    return modal->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0)) : nullptr;
}

/** Sends a key to the window through the X server, as a user's key press arrives. */
bool sendKeyThroughX (juce::Component& window, const juce::String& keyName)
{
    // The peer exists only while the component is on the desktop; without one there is no X window
    // to address.
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;

    // On X11 the native handle is the window id in pointer form, so it is cast to an integer and
    // passed to xdotool as a decimal string.
    const auto windowId = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());
    juce::ChildProcess xdotool;
    if (! xdotool.start (juce::StringArray { "/usr/bin/xdotool", "key", "--window", windowId, keyName }))
        return false;

    // This wait does not dispatch messages: the key stays queued until the caller runs the message
    // loop again, so true means the key was sent, not that it was handled.
    return xdotool.waitForProcessToFinish (5000) && xdotool.getExitCode() == 0;
}

TEST_F (WindowsTest, TwoButtonAlertAnswersEscapeWithZeroAndReturnWithOne)
{
    // Each key gets an alert of its own, because the first answer closes the box.
    const struct { const char* key; int expected; } cases[] = { { "Escape", 0 }, { "Return", 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // Neither expected answer is -1, so it marks that the callback has not run yet.
        int result = -1;
        // Returns at once and answers later through the callback, which writes to this iteration's
        // local result; the alert therefore has to be answered before the iteration ends.
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                          .withTitle ("Remove the sound?")
                                          .withMessage ("The pad keeps its colour.")
                                          .withButton (juce::translate ("CANCEL"))
                                          .withButton (juce::translate ("DELETE")),
                                      [&] (int r) { result = r; });

        ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return currentAlert() != nullptr && currentAlert()->isShowing(); }));
        auto* alert = currentAlert();
        // The outcome is ignored on purpose: focus may take a while to arrive, and the key is
        // addressed to the window by id, so the test goes on after a second either way.
        testsupport::runMessageLoopUntil ([alert] { return alert->hasKeyboardFocus (true); }, 1000);

        // Taken before the key is sent, as the answer closes the alert.
        uitest::saveForReview (alert->createComponentSnapshot (alert->getLocalBounds()), juce::String ("Alert-") + c.key);

        ASSERT_TRUE (sendKeyThroughX (*alert, c.key));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return result != -1; }, 3000));
        EXPECT_EQ (result, c.expected);
        // The next iteration must start with no alert, or its wait could pick up this one while it
        // is closing.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return currentAlert() == nullptr; }, 2000));
    }
}

TEST_F (WindowsTest, AlertButtonsReturnTheirCodesWhenClicked)
{
    int result = -1;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions().withTitle ("Replace?").withMessage ("")
                                      .withButton ("Keep").withButton (juce::translate ("SOUNDPAD_REPLACE")),
                                  [&] (int r) { result = r; });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return currentAlert() != nullptr; }));

    // Found by elimination, as the button whose text is not "Keep", so the test does not depend on
    // the translated caption.
    juce::TextButton* second = nullptr;
    for (auto* child : currentAlert()->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() != "Keep")
            second = b;

    ASSERT_NE (second, nullptr);
    // Checks the colour the button resolves to, not a drawn pixel.
    EXPECT_EQ (second->findColour (juce::TextButton::buttonColourId).getARGB(), 0xff3d8ae4u);
    // triggerClick only posts the click; the callback runs once the message loop below is pumping.
    second->triggerClick();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return result != -1; }, 3000));
    EXPECT_EQ (result, 1);
}

// One popover is shown at two places in turn. The second show must destroy the first call-out box
// yet leave the popover alive inside a new one, as the popover belongs to this test's stack.
TEST_F (WindowsTest, ColourPopoverShownTwiceClosesTheFirstBox)
{
    ColourPickerPopover popover;
    popover.setSize (300, 60);
    // The picker takes the full width and is centred vertically: (60 - 24) / 2 = 18.
    EXPECT_EQ (popover.getPicker().getBounds(), juce::Rectangle<int> (0, 18, 300, 24));

    popover.show ({ 400, 300, 20, 20 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return popover.findParentComponentOfClass<juce::CallOutBox>() != nullptr; }));
    // A SafePointer turns null when its component is deleted, which is how the wait after the
    // second show detects that the first box has gone.
    juce::Component::SafePointer<juce::CallOutBox> first (popover.findParentComponentOfClass<juce::CallOutBox>());
    EXPECT_EQ (first->getComponentID(), "ColourPickerPopover");
    EXPECT_TRUE (first->isOnDesktop());

    popover.show ({ 600, 300, 20, 20 });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return first == nullptr; }, 3000));
    auto* second = popover.findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getComponentID(), "ColourPickerPopover");

    // Dismissal finishes later, so the wait below lets the box release the popover before the
    // popover goes out of scope.
    second->dismiss();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return popover.getParentComponent() == nullptr; }, 3000));
}

// Builds a new drawable on each call, owned by the caller, so every widget gets its own copy.
std::unique_ptr<juce::Drawable> blackGlyph()
{
    auto glyph = std::make_unique<juce::DrawablePath>();
    juce::Path p;
    // Centred on (10, 10) with an outer radius of 10, the star stays within a 20 by 20 square.
    p.addStar ({ 10.0f, 10.0f }, 5, 4.0f, 10.0f);
    glyph->setPath (p);
    glyph->setFill (juce::Colour (0xff000000));
    return glyph;
}

/** One of every widget, laid out in rows. */
class Gallery : public juce::Component
{
public:
    // Configures the widgets before setSize at the end, which triggers resized() and so the
    // layout.
    Gallery()
    {
        // plain and outlined share type and size, so apart from the caption this id is what can
        // make them look different.
        outlined.setComponentID ("Outlined");
        sessionEdit.setComponentID ("SessionEditButton");
        forcedLabel.setComponentID ("forceOutline");
        // Ids count up from 1, giving 1, 2 and 3; JUCE reserves 0 for "nothing selected".
        combo.addItemList ({ "Stream mix", "Monitor mix", "Chat" }, 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        settingsCombo.setComponentID ("SettingsCombo");
        settingsCombo.addItemList ({ "English" }, 1);
        settingsCombo.setSelectedId (1, juce::dontSendNotification);
        check.setToggleState (true, juce::dontSendNotification);
        editor.setText ("Recording 1");
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff404243));

        channel.setFillColour (juce::Colour (0xff3d8ae4));
        channel.setOutlineColour (juce::Colour (0xffffffff));
        channel.setImage (blackGlyph());
        coloured.setShapeColours (juce::Colour (0xff404243), juce::Colour (0xffc71a31));
        setRecolouredImages (coloured, blackGlyph(), blackGlyph(), juce::Colour (0xffd9d9d9), juce::Colour (0xffffffff), juce::Colour (0xff888888));
        circled.setToggleState (true, juce::dontSendNotification);
        clear.colour.set (juce::Colour (0xffd9d9d9));
        roundToggle.setToggleState (true, juce::dontSendNotification);

        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
        fader.setLookAndFeel (&faderLook);
        fader.setRange (-60.0, 12.0);
        // On the -60 to 12 range this is (-6 + 60) / 72 = 0.75 of the travel.
        fader.setValue (-6.0);
        redFader.setSliderStyle (juce::Slider::LinearVertical);
        redFader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        redFader.setLookAndFeel (&redLook);
        redLook.redThumb.set (true);
        hairline.setSliderStyle (juce::Slider::LinearHorizontal);
        hairline.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        hairline.setLookAndFeel (&faderLook);
        // No range was set, so JUCE's default of 0 to 10 applies and the value is 6, or 60% along.
        hairline.setValue (0.6 * hairline.getMaximum());

        // The whole look is filled in locally and handed over with a single set.
        ProgressLookAndFeel record;
        record.title = "Exporting";
        record.titleFont = juce::Font (18.0f);
        record.titleColour = juce::Colour (0xffffffff);
        record.message = "Pad 3";
        record.messageColour = juce::Colour (0xffd9d9d9);
        record.barBackgroundColour = juce::Colour (0xff3d3d3d);
        record.barColour = juce::Colour (0xff68cd57);
        record.backgroundColour = juce::Colour (0xff282828);
        record.cornerSize = 10.0f;
        record.showButton = true;
        record.buttonText = "Cancel";
        record.buttonTextColour = juce::Colour (0xffffffff);
        record.buttonColour = juce::Colour (0xffc82a1d);
        progress.lookAndFeel.set (record);
        progress.progress.set (0.4);
        progress.barVisible.set (true);

        for (auto* c : std::initializer_list<juce::Component*> {
                 &plain, &outlined, &sessionEdit, &check, &label, &forcedLabel, &combo, &settingsCombo, &editor,
                 &channel, &coloured, &circled, &clear, &info, &roundToggle, &picker, &fader, &redFader, &hairline,
                 &progress, &scrollBar })
            addAndMakeVisible (c);

        scrollBar.setRangeLimits (0.0, 100.0);
        // The arguments are start and size, so the thumb covers 20 to 50 of 100.
        scrollBar.setCurrentRange (20.0, 30.0);
        setSize (900, 520);
    }

    // Detaches the looks while both sides still exist, so no slider refers to one during member
    // destruction, whatever the declaration order.
    ~Gallery() override
    {
        fader.setLookAndFeel (nullptr);
        redFader.setLookAndFeel (nullptr);
        hairline.setLookAndFeel (nullptr);
    }

    void resized() override
    {
        plain.setBounds (20, 20, 120, 32);
        outlined.setBounds (160, 20, 120, 32);
        sessionEdit.setBounds (300, 20, 160, 40);
        check.setBounds (480, 20, 160, 28);
        label.setBounds (20, 80, 160, 24);
        forcedLabel.setBounds (200, 80, 160, 24);
        combo.setBounds (380, 80, 180, 28);
        settingsCombo.setBounds (580, 80, 180, 32);
        editor.setBounds (20, 130, 200, 30);
        channel.setBounds (20, 190, 60, 40);
        coloured.setBounds (100, 190, 40, 40);
        circled.setBounds (160, 190, 48, 48);
        clear.setBounds (230, 195, 30, 30);
        info.setBounds (280, 198, 17, 16);
        roundToggle.setBounds (320, 190, 44, 44);
        picker.setBounds (20, 260, 298, 24);
        fader.setBounds (340, 250, 50, 260);
        redFader.setBounds (400, 250, 30, 250);
        hairline.setBounds (20, 310, 300, 20);
        scrollBar.setBounds (880, 20, 14, 300);
        progress.setBounds (450, 180, 420, 320);
        // Centred in the 420 by 320 overlay: 10 + 400 + 10 across and 97 + 126 + 97 down.
        progress.contentBounds.set ({ 10, 97, 400, 126 });
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff171717)); }

    juce::TextButton plain { "Export" }, outlined { "Outlined" }, sessionEdit { "Next" };
    juce::ToggleButton check { "Mono" };
    juce::Label label { {}, "Channel 1" }, forcedLabel { {}, "Outlined label" };
    juce::ComboBox combo, settingsCombo;
    juce::TextEditor editor;
    ChannelButton channel { 20 };
    ColouredDrawableButton coloured { "Mute", juce::Colour (0xff262626), 1 };
    CircledButton circled { blackGlyph(), {} };
    ClearButton clear;
    InfoButton info;
    ToggleButton roundToggle { juce::Colour (0xff68cd57), juce::Colour (0xff3d3d3d), blackGlyph() };
    // The picker is constructed from colours and selected, so both must stay declared ahead of it.
    ColourPicker::ColoursValue colours;
    ColourPicker::IndexValue selected { 5 };
    ColourPicker picker { colours, selected };
    // faderLook serves both fader and hairline; redFader has its own look so that redThumb affects
    // it alone.
    LevelSliderLookAndFeel faderLook, redLook;
    juce::Slider fader, redFader, hairline;
    ProgressOverlay progress;
    juce::ScrollBar scrollBar { true };
};

TEST_F (WindowsTest, WindowWithEveryWidget)
{
    // The last argument keeps the window off the desktop until addToDesktop(), so its native
    // window is created with the title bar settings already made.
    juce::DocumentWindow window ("Mixora", juce::Colours::black,
                                 juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton, false);
    window.setComponentID ("MainWindow");
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (30);
    // The window owns the gallery and, through the true, sizes itself around the gallery's 900 by
    // 520.
    window.setContentOwned (new Gallery(), true);
    window.setTopLeftPosition (40, 40);
    window.addToDesktop();
    window.setVisible (true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.isShowing(); }));
    // Gives the window time to paint and reach the X server; the capture below runs while this
    // process is not dispatching messages and sees only what is already there.
    testsupport::runMessageLoopFor (500);

    // The window as it paints itself.
    const auto painted = window.createComponentSnapshot (window.getLocalBounds());
    uitest::saveForReview (painted, "Gallery-Painted");
    // Five pixels down lies within the 30-pixel title bar.
    EXPECT_EQ (pixel (painted, window.getWidth() / 4, 5), 0xffc71a31u);

    // The window as the X server shows it.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto shot = juce::File (MIXORA_UI_IMAGE_DIR).getChildFile ("Gallery-Screen.png");
    shot.getParentDirectory().createDirectory();
    // With any earlier capture removed, the file existing afterwards shows that this run wrote it.
    shot.deleteFile();

    juce::ChildProcess import;
    ASSERT_TRUE (import.start (juce::StringArray { "/usr/bin/import", "-window",
                                                   juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle()),
                                                   shot.getFullPathName() }));
    ASSERT_TRUE (import.waitForProcessToFinish (20000));
    ASSERT_TRUE (shot.existsAsFile());

    const auto screen = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (screen.isValid());
    // Equal widths show that the capture covers this window unscaled, so window coordinates can be
    // used on it directly.
    EXPECT_EQ (screen.getWidth(), window.getWidth());
    EXPECT_EQ (screen.getPixelAt (window.getWidth() / 4, 5).getARGB(), 0xffc71a31u);

    auto* gallery = dynamic_cast<Gallery*> (window.getContentComponent());
    ASSERT_NE (gallery, nullptr);
    // The button's bounds are relative to the gallery, so the gallery's position in the window is
    // added to get coordinates in the capture.
    const auto channelCentre = gallery->channel.getBounds().getCentre() + window.getContentComponent()->getPosition();
    // The button is 60 wide, so 20 right of centre is 10 inside its right edge, where the fill is
    // expected instead of the glyph.
    EXPECT_EQ (screen.getPixelAt (channelCentre.x + 20, channelCentre.y).getARGB(), 0xff3d8ae4u);
}
} // namespace

namespace
{
/** Runs xdotool with args; true when it succeeded. */
bool xdotool (const juce::StringArray& args)
{
    // Takes no window id, unlike sendKeyThroughX: mouse commands sent this way move the display's
    // real pointer. Success needs a start, an end within five seconds and exit code 0.
    juce::ChildProcess process;
    juce::StringArray command { "/usr/bin/xdotool" };
    command.addArray (args);
    return process.start (command) && process.waitForProcessToFinish (5000) && process.getExitCode() == 0;
}

// Holds a lone vertical fader with its own look, at a known place, so a test can press it and
// switch the look while it is held.
class FaderHolder : public juce::Component
{
public:
    FaderHolder()
    {
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setColour (juce::Slider::thumbColourId, juce::Colour (0xff8888aa));
        fader.setLookAndFeel (&look);
        fader.setRange (0.0, 1.0);
        fader.setValue (0.5);
        addAndMakeVisible (fader);
        setSize (100, 260);
    }

    ~FaderHolder() override { fader.setLookAndFeel (nullptr); }

    void resized() override { fader.setBounds (35, 30, 30, 200); }

    // Declared before fader so that it outlives it.
    LevelSliderLookAndFeel look;
    juce::Slider fader;
};

TEST_F (WindowsTest, DraggedFaderLightsUpUnlessItIsRed)
{
    juce::DocumentWindow window ("Fader", juce::Colours::black, 0, false);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    // The raw pointer is valid only as long as the window, which takes ownership on the next line.
    auto* holder = new FaderHolder();
    window.setContentOwned (holder, true);
    window.setTopLeftPosition (1350, 650);   // clear of the other tests' windows: the pointer is real
    window.addToDesktop();
    window.setVisible (true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.isShowing(); }));
    testsupport::runMessageLoopFor (200);

    auto& fader = holder->fader;
    // Renders the fader afresh on each call, so it reads the current drag state and look. It
    // samples at the thumb's height, 8 pixels in from the left and so off the centre of the
    // 30-pixel width.
    const auto faceColourAt = [&fader]
    {
        const auto y = (int) fader.getPositionOfValue (fader.getValue());
        return fader.createComponentSnapshot (fader.getLocalBounds()).getPixelAt (8, y).getARGB();
    };

    EXPECT_EQ (faceColourAt(), 0xff8888aau);

    // x = 15 is the middle of the fader; the point becomes a screen position because xdotool moves
    // the pointer in screen coordinates.
    const auto press = fader.localPointToGlobal (juce::Point<int> (15, (int) fader.getPositionOfValue (fader.getValue())));
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (press.x), juce::String (press.y), "mousedown", "1" }));
    // Stored and checked without aborting, so that a press that never registers still reaches the
    // mouseup below.
    const auto down = testsupport::runMessageLoopUntil ([&] { return fader.isMouseButtonDown(); }, 3000);
    EXPECT_TRUE (down);

    if (down)
    {
        // 0x88 is 136: 255 - 119 / 1.4 = 170, or 0xaa. 0xaa is 170: 255 - 85 / 1.4 is about 194,
        // or 0xc2.
        EXPECT_EQ (faceColourAt(), 0xffaaaac2u);   // each channel 255 - (255 - v) / 1.4

        // Switched while the button is still down, so the red has to win over the lightened thumb
        // colour.
        holder->look.redThumb.set (true);
        const auto red = juce::Colour (faceColourAt());
        EXPECT_GT (red.getRed(), 0xc0);
        EXPECT_LT (red.getGreen(), 0x08);
        EXPECT_LT (red.getBlue(), 0x08);
    }

    // The button is held on the X display itself and would stay down for later tests.
    xdotool ({ "mouseup", "1" });
    // Lets the fader see the release before the window is destroyed.
    testsupport::runMessageLoopUntil ([&] { return ! fader.isMouseButtonDown(); }, 3000);
}
} // namespace
