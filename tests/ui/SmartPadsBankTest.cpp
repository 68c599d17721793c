// The pad bank and its pad buttons on the rig's real engine: bank switching, the layouts of the
// program's own and a console's pads, selection and playing with the mouse, the busy face of a
// console, presentation mode, and the painted looks (veil, grey icons, bodies, pie).
#include "UiImages.h"
#include "ViewRig.h"

#include <devices/session/DeviceKinds.h>
#include <hid/HidDeviceId.h>
#include <ui/main/SoundsStrip.h>
#include <ui/pads/SmartPadsPanel.h>

#include <support/CatalogueScope.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Mode = SmartPad::ModeType;
using uitest::pixel;
using Rect = juce::Rectangle<int>;

const BaseSessionInfo::UID consoleUid { 0x51, 1 };

// Serves for releases too, then with empty modifiers, since no button is down any more. The event
// goes straight to the target's handler at (20, 20) in its own coordinates, so hit testing and the
// enabled state play no part.
juce::MouseEvent pressAt (juce::Component& target, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (20.0f, 20.0f);
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, at, now, 1, false };
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

class SmartPadsBankTest : public testing::Test
{
protected:
    SmartPadsBankTest()
    {
        // The built-in sounds are fed at the first start: let that end, then start from empty pads.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! rig.getEngine().getDefaultSoundsAssigner().busy.get(); }, 20000));
        pads().resetAll();
    }

    std::unique_ptr<SmartPadsBank> makeBank (int w = 196, int h = 430)
    {
        auto& e = rig.getEngine();
        auto made = std::make_unique<SmartPadsBank> (e.getSession(), e.getSmartPads(), e.getSoundPadAssigner(), e.getFormatManager(),
                                                     e.getDeviceSession());
        made->setSize (w, h);
        return made;
    }

    std::unique_ptr<SmartPadsPanel> makePanel (int w = 347, int h = 425)
    {
        auto& e = rig.getEngine();
        auto made = std::make_unique<SmartPadsPanel> (e.getMixer(), e.getRecorder(), e.getSession(), e.getSmartPads(),
                                                      e.getSoundPadAssigner(), e.getFormatManager(), e.getDeviceSession());
        made->setSize (w, h);
        return made;
    }

    MixoraSmartPads& pads() { return rig.getEngine().getSmartPads(); }
    /** The pads become a console's, as the console bridge leaves them once it is in step. */
    void useConsole()
    {
        // Just the identity and the state are set; the range stays as it was, so a test that wants
        // four pads a bank sets that itself.
        pads().sessionUid.set (consoleUid);
        pads().state.set (SmartPads::StateType::ready);
    }
    // A mode other than none is what makes a pad, and with it its bank, count as used; no sound
    // file is needed.
    void use (int index, Mode mode = Mode::sound) { pads().getPad (index).mode.set (mode); }

    // The tests keep their banks and panels in local variables, so these are destroyed before the
    // engine they refer to.
    uitest::ViewRig rig;
};
} // namespace

TEST_F (SmartPadsBankTest, SwitchingSkipsEmptyBanksButTheFirstAfterAUsedOneAndWraps)
{
    struct Case
    {
        const char* name;
        std::vector<int> usedBanks;
        int from;
        int direction;
        int to;
    };
    // The stops are the used banks and the first empty one after a used bank. With 0 and 5 used
    // these are 0, 1, 5 and 6: next from 1 jumps to 5, and previous from 5 goes back to 1. With no
    // bank used there is nowhere to go and the selection stays.
    const std::vector<Case> cases {
        { "all empty, next", {}, 0, 1, 0 },
        { "all empty, previous", {}, 3, -1, 3 },
        { "bank 0 used, next from 0", { 0 }, 0, 1, 1 },
        { "bank 0 used, next from 1 wraps", { 0 }, 1, 1, 0 },
        { "bank 0 used, previous from 1", { 0 }, 1, -1, 0 },
        { "banks 0 and 5, next from 1", { 0, 5 }, 1, 1, 5 },
        { "banks 0 and 5, next from 5", { 0, 5 }, 5, 1, 6 },
        { "banks 0 and 5, next from 6 wraps", { 0, 5 }, 6, 1, 0 },
        { "banks 0 and 5, previous from 6", { 0, 5 }, 6, -1, 5 },
        { "banks 0 and 5, previous from 5", { 0, 5 }, 5, -1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pads().resetAll();
        // One pad is enough to make a bank used: bank 5 gets pad 5 * 8 + 3 = 43.
        for (int b : c.usedBanks)
            use (b * 8 + 3);
        pads().selectedBank.set (c.from);
        auto bank = makeBank();
        auto& button = c.direction < 0 ? bank->getPreviousButton() : bank->getNextButton();
        // The switch buttons are disabled at the ends; the wrap is the switch's own business.
        bank->buttonClicked (&button);
        EXPECT_EQ (pads().selectedBank.get(), c.to);
        // The label counts from one while the model counts from zero, so bank 5 reads "6".
        EXPECT_EQ (bank->getBankLabel().getText(), juce::String (c.to + 1));
        ASSERT_EQ (bank->getPadButtons().size(), 8u);
        EXPECT_EQ (bank->getPadButtons()[0]->getIndex(), c.to * 8) << "the buttons show the new bank";
    }
}

TEST_F (SmartPadsBankTest, SwitchButtonsAreDisabledAtTheEndsAndWhileTheBankIsLocked)
{
    // One bank serves all cases, so the buttons must follow changes of the model while the bank
    // exists, not just its state at construction.
    auto bank = makeBank();
    struct Case
    {
        int bank;
        bool locked;
        bool previous, next;
    };
    // Banks run from 0 to 7. Bank 3 comes twice because both its buttons are enabled when
    // unlocked, so the second time the lock alone accounts for the disabled pair.
    for (const auto& c : { Case { 0, false, false, true }, Case { 3, false, true, true }, Case { 7, false, true, false },
                           Case { 3, true, false, false } })
    {
        SCOPED_TRACE (juce::String (c.bank) + (c.locked ? " locked" : ""));
        pads().selectedBank.set (c.bank);
        pads().banksLocked.set (c.locked);
        EXPECT_EQ (bank->getPreviousButton().isEnabled(), c.previous);
        EXPECT_EQ (bank->getNextButton().isEnabled(), c.next);
        EXPECT_NEAR (bank->getBankLabel().getAlpha(), c.locked ? 0.5f : 1.0f, 0.01f);
    }
}

TEST_F (SmartPadsBankTest, LayoutOfOwnAndConsolePadsAndTheNarrowCases)
{
    struct Case
    {
        const char* name;
        bool console;
        SmartPads::RangeInfo range;
        int width;
        std::vector<Rect> pads;
        Rect presentation;
        Rect previous, next;
    };
    // At 196 px two 94 px columns leave a gap of 8, and rows follow every 102 px from 4, so the
    // fourth ends at 404 and the switch row starts at 408. Four console pads fill the two middle
    // rows, and the presentation control takes 310 to 408, 98 px. At 150 px the second column
    // keeps 150 - 94 = 56 px and the gaps vanish: four rows of 94 end at 376, where the switch row
    // begins.
    const std::vector<Case> cases {
        { "own pads in row pairs", false, {}, 196,
          { { 0, 4, 94, 94 }, { 102, 4, 94, 94 }, { 0, 106, 94, 94 }, { 102, 106, 94, 94 }, { 0, 208, 94, 94 }, { 102, 208, 94, 94 },
            { 0, 310, 94, 94 }, { 102, 310, 94, 94 } },
          {}, { 1, 408, 75, 19 }, { 120, 408, 75, 19 } },
        { "a console's four pads in column pairs", true, { 64, 4, 0, 15 }, 196,
          { { 0, 106, 94, 94 }, { 0, 208, 94, 94 }, { 102, 106, 94, 94 }, { 102, 208, 94, 94 } },
          { 0, 310, 196, 98 }, { 1, 408, 75, 19 }, { 120, 408, 75, 19 } },
        { "a console's eight pads: left 0, 1, 4, 5", true, {}, 196,
          { { 0, 4, 94, 94 }, { 0, 106, 94, 94 }, { 102, 4, 94, 94 }, { 102, 106, 94, 94 }, { 0, 208, 94, 94 }, { 0, 310, 94, 94 },
            { 102, 208, 94, 94 }, { 102, 310, 94, 94 } },
          {}, { 1, 408, 75, 19 }, { 120, 408, 75, 19 } },
        { "150 px: no gap, no overlap", false, {}, 150,
          { { 0, 0, 94, 94 }, { 94, 0, 56, 94 }, { 0, 94, 94, 94 }, { 94, 94, 56, 94 }, { 0, 188, 94, 94 }, { 94, 188, 56, 94 },
            { 0, 282, 94, 94 }, { 94, 282, 56, 94 } },
          {}, { 1, 376, 75, 19 }, { 76, 376, 73, 19 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The identity and range are set for each case before its bank is built; a case with own
        // pads has to clear the identity that a console case left behind.
        if (c.console)
            useConsole();
        else
            pads().sessionUid.set (BaseSessionInfo::UID::invalid());
        pads().range.set (c.range);
        auto bank = makeBank (c.width, 430);
        ASSERT_EQ (bank->getPadButtons().size(), c.pads.size());
        for (size_t i = 0; i < c.pads.size(); ++i)
            EXPECT_EQ (bank->getPadButtons()[i]->getBounds(), c.pads[i]) << "pad " << i;
        EXPECT_EQ (bank->getPresentationPanel().isVisible(), c.console);
        if (c.console)
        {
            // With eight pads a bank the grid leaves the presentation control no height.
            EXPECT_EQ (bank->getPresentationPanel().getHeight(), c.presentation.getHeight());
            if (! c.presentation.isEmpty())
            {
                EXPECT_EQ (bank->getPresentationPanel().getBounds(), c.presentation);
            }
            EXPECT_EQ (bank->getPresentationPanel().deviceUID.get(), consoleUid);
        }
        EXPECT_EQ (bank->getPreviousButton().getBounds(), c.previous);
        EXPECT_EQ (bank->getNextButton().getBounds(), c.next);
        // The label fills what lies between the two buttons: from 76 to 120 at 196 px, and nothing
        // at 150 px, where both edges are 76.
        EXPECT_EQ (bank->getBankLabel().getBounds().getX(), c.previous.getRight());
        EXPECT_EQ (bank->getBankLabel().getBounds().getRight(), c.next.getX());
    }
}

TEST_F (SmartPadsBankTest, PanelGivesTheStripItsWidthAndTheBankTheRest)
{
    // The bank sits 5 px inside the space beside the strip: 347 - 146 - 10 = 191 wide and 425 - 10
    // = 415 high. At 120 px the strip takes the whole width, and the bank's width stops at 0
    // instead of going to -10. The veil covers that space without the inset, 201 px and 0 px wide.
    for (const auto& [width, strip, bank] : { std::tuple { 347, Rect (0, 0, 146, 425), Rect (151, 5, 191, 415) },
                                              std::tuple { 120, Rect (0, 0, 120, 425), Rect (125, 5, 0, 415) } })
    {
        SCOPED_TRACE (width);
        auto panel = makePanel (width, 425);
        ASSERT_NE (panel->getSoundsStrip(), nullptr);
        EXPECT_EQ (panel->getSoundsStrip()->getBounds(), strip);
        EXPECT_EQ (panel->getBank().getBounds(), bank);
        EXPECT_EQ (panel->getVeil().getBounds(), Rect (strip.getWidth(), 0, width - strip.getWidth(), 425));
    }
}

TEST_F (SmartPadsBankTest, TheStripsEditToggleIsThePadsEditModeAndTintsTheBank)
{
    auto panel = makePanel();
    auto* strip = panel->getSoundsStrip();
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (panel->getBank().backgroundColour.get(), juce::Colour (0xff171717));

    // The toggle is set from the strip and cleared from the pads, so the link is tested in both
    // directions, with the bank's tint following each time.
    strip->selected.set (true);
    EXPECT_TRUE (pads().bankViewFlag.get());
    EXPECT_EQ (panel->getBank().backgroundColour.get(), juce::Colour (0xff262626));
    pads().bankViewFlag.set (false);
    EXPECT_FALSE (strip->selected.get());
    EXPECT_EQ (panel->getBank().backgroundColour.get(), juce::Colour (0xff171717));

    // A new strip (the channel set changed) takes the pads' edit mode, and the old one is let go.
    pads().bankViewFlag.set (true);
    // The panel replaces its strip here, so the pointer taken above must not be used after this
    // call; the strip is fetched again.
    rig.getSession().channelsChanged();
    ASSERT_NE (panel->getSoundsStrip(), nullptr);
    EXPECT_TRUE (panel->getSoundsStrip()->selected.get());
    pads().bankViewFlag.set (false);
    EXPECT_FALSE (panel->getSoundsStrip()->selected.get());
}

TEST_F (SmartPadsBankTest, PressesPlayOwnPadsAndSelectWithTheRightButtonOrInEditMode)
{
    use (0);
    // With hold, pressed lasts from the press to the release, which lets both ends of a press be
    // checked.
    pads().getPad (0).pressMode.set (SmartPad::PressModeType::hold);
    auto bank = makeBank();
    auto& sound = *bank->getPadButtons()[0];
    auto& empty = *bank->getPadButtons()[1];
    auto& model = pads().getPad (0);

    sound.mouseDown (pressAt (sound, left));
    EXPECT_TRUE (model.pressed.get());
    EXPECT_EQ (pads().selectedPad.get(), -1) << "a plain left press plays";
    sound.mouseUp (pressAt (sound, {}));
    EXPECT_FALSE (model.pressed.get());

    sound.mouseDown (pressAt (sound, right));
    EXPECT_FALSE (model.pressed.get());
    EXPECT_EQ (pads().selectedPad.get(), 0);
    EXPECT_TRUE (sound.selected.get());
    EXPECT_TRUE (empty.editing.get());
    EXPECT_NEAR (empty.getAlpha(), 0.5f, 0.01f) << "the others dim while one is edited";
    EXPECT_NEAR (sound.getAlpha(), 1.0f, 0.01f);
    sound.mouseUp (pressAt (sound, {}));
    // Back to no selection, so that index 0 below can come only from the press in edit mode.
    pads().selectedPad.set (-1);

    pads().bankViewFlag.set (true);
    sound.mouseDown (pressAt (sound, left));
    sound.mouseUp (pressAt (sound, {}));
    EXPECT_FALSE (model.pressed.get()) << "edit mode selects instead";
    EXPECT_EQ (pads().selectedPad.get(), 0);
    pads().bankViewFlag.set (false);

    // An empty pad selects on any press; a second press on it deselects.
    empty.mouseDown (pressAt (empty, left));
    empty.mouseUp (pressAt (empty, {}));
    EXPECT_EQ (pads().selectedPad.get(), 1);
    empty.mouseDown (pressAt (empty, left));
    empty.mouseUp (pressAt (empty, {}));
    EXPECT_EQ (pads().selectedPad.get(), -1);
    EXPECT_FALSE (empty.editing.get());
}

TEST_F (SmartPadsBankTest, AConsolesPadsAreSelectedNeverPlayed)
{
    useConsole();
    use (2);
    auto bank = makeBank();
    auto& button = *bank->getPadButtons()[2];

    // A plain left press with edit mode off would play one of the program's own pads; on a
    // console's pad it selects, and pressed is checked after the press and after the release.
    button.mouseDown (pressAt (button, left));
    EXPECT_FALSE (pads().getPad (2).pressed.get());
    EXPECT_EQ (pads().selectedPad.get(), 2);
    button.mouseUp (pressAt (button, {}));
    EXPECT_FALSE (pads().getPad (2).pressed.get());
}

TEST_F (SmartPadsBankTest, BusyFaceWhileTheConsoleSyncsOrMounts)
{
    useConsole();
    // Built while the console is ready, so the busy face has to come and go with later changes of
    // the state.
    auto bank = makeBank();

    for (const auto& [state, text] : { std::pair { SmartPads::StateType::syncing, "Syncing with device" },
                                       std::pair { SmartPads::StateType::mounting, "Mounting transfer volume" } })
    {
        SCOPED_TRACE (text);
        pads().state.set (state);
        EXPECT_EQ (bank->getStatusLabel().getText(), text);
        EXPECT_TRUE (bank->getStatusLabel().isVisible());
        EXPECT_TRUE (bank->getBusyBar().isVisible());
        EXPECT_EQ (bank->getBusyBar().getBounds(), Rect (48, 229, 100, 12));
        EXPECT_FALSE (bank->getPresentationPanel().isVisible());
        // Hiding is not enough: the control also has to let go of the console's identity until the
        // pads are ready again.
        EXPECT_EQ (bank->getPresentationPanel().deviceUID.get(), BaseSessionInfo::UID::invalid());
        EXPECT_FALSE (bank->getBankLabel().isVisible());
        EXPECT_FALSE (bank->getNextButton().isVisible());
        for (auto& button : bank->getPadButtons())
            EXPECT_FALSE (button->isVisible());
    }

    pads().state.set (SmartPads::StateType::ready);
    EXPECT_FALSE (bank->getStatusLabel().isVisible());
    EXPECT_FALSE (bank->getBusyBar().isVisible());
    for (auto& button : bank->getPadButtons())
        EXPECT_TRUE (button->isVisible());
    EXPECT_TRUE (bank->getPresentationPanel().isVisible());
    EXPECT_EQ (bank->getPresentationPanel().deviceUID.get(), consoleUid);

    // The program's own pads have no presentation control.
    pads().sessionUid.set (BaseSessionInfo::UID::invalid());
    EXPECT_FALSE (bank->getPresentationPanel().isVisible());
}

TEST_F (SmartPadsBankTest, PresentationModeShowsTheActionsAndTakesNoClicks)
{
    useConsole();
    use (1);
    // Pad 1 is made unsupported to show that the lock overrides the dimming and that unlocking
    // brings it back.
    pads().getPad (1).isSupported.set (false);
    auto bank = makeBank();
    EXPECT_NEAR (bank->getPadButtons()[1]->getAlpha(), 0.5f, 0.01f) << "an unsupported pad is dimmed";

    pads().banksLocked.set (true);
    // There are four actions for eight buttons, and they start over at the fifth, which is why the
    // first text comes again at the end.
    const std::array<const char*, 5> texts { "Start Presentation", "Blank Slide (White)", "Close Presentation", "Blank Slide (Black)",
                                             "Start Presentation" };
    ASSERT_EQ (bank->getPadButtons().size(), 8u);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        auto& button = *bank->getPadButtons()[i];
        EXPECT_EQ (button.getOverlayText(), texts[i]) << i;
        EXPECT_NEAR (button.getAlpha(), 1.0f, 0.01f) << i;
        bool self = true, children = true;
        button.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children) << i;
    }

    pads().banksLocked.set (false);
    EXPECT_TRUE (bank->getPadButtons()[0]->getOverlayText().isEmpty());
    EXPECT_NEAR (bank->getPadButtons()[1]->getAlpha(), 0.5f, 0.01f);
}

TEST_F (SmartPadsBankTest, VeilHalvesTheBankAndGreysTheIcons)
{
    use (0);
    pads().getPad (0).colour.set (juce::Colour (0xff804020));
    rig.getSession().addChannel (MixoraSession::soundsUid());
    auto panel = makePanel();
    auto& bank = panel->getBank();
    auto& button = *bank.getPadButtons()[0];
    // A point inside the sound icon's speaker, and one of the bank's own background.
    const auto iconPoint = panel->getLocalPoint (&button, juce::Point<int> (35, 40));
    const auto bankPoint = panel->getLocalPoint (&bank, juce::Point<int> (95, 200));

    const auto plain = uitest::paintComponent (*panel);
    EXPECT_TRUE (uitest::colourNear (pixel (plain, iconPoint.x, iconPoint.y), 0xff804020u, 3));
    EXPECT_TRUE (uitest::colourNear (pixel (plain, bankPoint.x, bankPoint.y), 0xff171717u));

    auto& sounds = rig.getSession().soundsChannel;
    sounds.currentDisabled.set (true);
    EXPECT_FALSE (panel->getVeil().isVisible()) << "the stream mix is never veiled";
    rig.getSession().selectedMix.set (MixTypeMixora::headphone1);
    // Set again after the mix was switched and then asserted, so the veil below is checked with
    // the flag known to be on for this mix.
    sounds.currentDisabled.set (true);
    ASSERT_TRUE (sounds.currentDisabled.get());
    EXPECT_TRUE (panel->getVeil().isVisible());
    EXPECT_TRUE (bank.greyed.get());

    const auto veiled = uitest::paintComponent (*panel);
    uitest::saveForReview (veiled, "SmartPadsPanelVeiled");
    // Half of 0x17 (23) is 0x0b (11); the icon's 0x804020 first turns to a grey of about 0x80, and
    // half of that is 0x40.
    EXPECT_TRUE (uitest::colourNear (pixel (veiled, bankPoint.x, bankPoint.y), 0xff0b0b0bu, 2)) << "half the background";
    EXPECT_TRUE (uitest::colourNear (pixel (veiled, iconPoint.x, iconPoint.y), 0xff404040u, 3)) << "half the icon's grey";

    rig.getSession().selectedMix.set (MixTypeMixora::stream);
    EXPECT_FALSE (panel->getVeil().isVisible());
    EXPECT_FALSE (bank.greyed.get());
}

TEST_F (SmartPadsBankTest, BodiesMatchTheirLayers)
{
    use (0);
    use (1);
    auto bank = makeBank();
    bank->backgroundColour.set (juce::Colour (0xff171717));

    // At the left edge, half way down: the body, the cover at alpha 0.8 and the sheen, which fades
    // from 0x1a at the top to nothing at the bottom.
    const auto expected = [] (double body, int y) {
        // The cover 0x1e (30) lies at 0.8 over the body, then white is added by the sheen's alpha
        // at the middle of pixel row y in a 94 px button. For y = 47 the sheen is 26 / 255 * (1 -
        // 47.5 / 94), about 0.0504. An idle body of 30 gives 30, then 30 + 225 * 0.0504, rounded
        // to 41; a selected body of 0x52 (82) gives 40.4 and ends at 51.
        const double cover = 0x1e * 0.8 + body * 0.2;
        const double sheen = 26.0 / 255.0 * (1.0 - (y + 0.5) / 94.0);
        const auto level = (juce::uint32) std::lround (cover + (255.0 - cover) * sheen);
        return 0xff000000u | (level << 16) | (level << 8) | level;
    };

    const auto idle = uitest::paintComponent (*bank);
    // Selecting pad 1 changes the second button, whose left edge is at 102; hence the picture is
    // read at 102 + 5, and at 4 + y because the first row starts at 4.
    pads().selectedPad.set (1);
    const auto selected = uitest::paintComponent (*bank);
    // Two heights check the fade as well as the level: the idle grey falls from 48 at row 20 to 41
    // at row 47.
    for (const int y : { 20, 47 })
    {
        SCOPED_TRACE (y);
        EXPECT_TRUE (uitest::colourNear (pixel (idle, 5, 4 + y), expected (0x1e, y))) << "idle: " << std::hex << pixel (idle, 5, 4 + y);
        EXPECT_TRUE (uitest::colourNear (pixel (selected, 102 + 5, 4 + y), expected (0x52, y)))
            << "selected: " << std::hex << pixel (selected, 107, 4 + y);
    }
}

TEST_F (SmartPadsBankTest, ThePieOfAPlayingPadCoversItsShare)
{
    use (0);
    auto bank = makeBank();
    auto& model = pads().getPad (0);
    model.active.set (true);

    // Inside the pie, 18 px from its centre (47, 40.5), 20 degrees either side of twelve o'clock.
    for (const auto& [share, leftFilled] : { std::pair { 0.25f, false }, std::pair { 0.97f, true } })
    {
        SCOPED_TRACE (share);
        // The pie fills clockwise from twelve o'clock. A share of 0.25 ends at 90 degrees, which
        // covers the point at 20 but not the one at 340; 0.97 ends at 349.2 and covers both.
        model.progress.set (share);
        EXPECT_FLOAT_EQ (bank->getPadButtons()[0]->getProgressShare(), share);
        const auto image = uitest::paintComponent (*bank);
        // The offsets are 18 * sin 20 = 6 px sideways and 18 * cos 20 = 17 px up, which gives x =
        // 47 + 6 = 53 and 47 - 6 = 41 at y = 40.5 - 17, row 23. The 4 is the button's own top in
        // the bank.
        const auto r = (pixel (image, 53, 4 + 23) >> 16) & 0xff;
        const auto l = (pixel (image, 41, 4 + 23) >> 16) & 0xff;
        // A point above the pie on the same button, 8 px from its top, gives the level to compare
        // with.
        const auto outside = (pixel (image, 47, 4 + 8) >> 16) & 0xff;
        EXPECT_GT (r, outside + 50) << "right of twelve o'clock";
        if (leftFilled)
            EXPECT_GT (l, outside + 50) << "left of twelve o'clock";
        else
            EXPECT_LT (l, outside + 10) << "left of twelve o'clock";
    }
    model.active.set (false);
}

namespace
{
/** The rig's engine with a streaming console plugged in before it starts: the console bridge makes
    the pads the console's, four a bank. */
class SmartPadsBankConsoleTest : public testing::Test
{
protected:
    // The uid is filled in when the rig runs prepare, not when the options are built, so the
    // variable passed here has to live until then.
    static uitest::ViewRig::Options withConsole (BaseSessionInfo::UID& uid)
    {
        uitest::ViewRig::Options options;
        options.prepare = [&uid] (uitest::ViewRig& r) {
            testsupport::ScriptedHidDevice::Description d;
            d.vendorId = BuildSettings::makerVendorId;
            d.productId = 85;
            d.serialNumber = "PADS0001";
            d.versionNumber = 0x0120;
            d.outputReportLength = 256;
            r.getHidSystem().plug (d);
            // Built from the same product id, vendor id and serial number as the plugged device,
            // so that it matches the identity the bridge gives the pads.
            uid = makeDeviceUid (85, makeHidDeviceId (d.vendorId, d.productId, d.serialNumber));
        };
        return options;
    }

    // Declaration order counts: the catalogue's entry for product 85 has to be in place before the
    // rig is made, and console must exist before withConsole() takes a reference to it.
    testsupport::CatalogueScope catalogue { { { 85, {}, "Brozel", std::nullopt } } };
    BaseSessionInfo::UID console;
    uitest::ViewRig rig { withConsole (console) };
};
} // namespace

TEST_F (SmartPadsBankConsoleTest, SyncingAndMountingHideThePadsThenTheyComeInColumnPairs)
{
    auto& pads = rig.getEngine().getSmartPads();
    // The bridge takes the pads over while the message loop runs; the range checked next comes
    // from it, not from the test.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return pads.sessionUid.get() == console; }, 20000));
    EXPECT_EQ (pads.range.get(), (SmartPads::RangeInfo { 64, 4, 0, 15 }));

    auto& e = rig.getEngine();
    SmartPadsBank bank (e.getSession(), pads, e.getSoundPadAssigner(), e.getFormatManager(), e.getDeviceSession());
    bank.setSize (196, 430);

    for (const auto& [state, text] : { std::pair { SmartPads::StateType::syncing, "Syncing with device" },
                                       std::pair { SmartPads::StateType::mounting, "Mounting transfer volume" } })
    {
        SCOPED_TRACE (text);
        pads.state.set (state);
        EXPECT_EQ (bank.getStatusLabel().getText(), text);
        EXPECT_TRUE (bank.getBusyBar().isVisible());
        for (auto& button : bank.getPadButtons())
            EXPECT_FALSE (button->isVisible());
        EXPECT_FALSE (bank.getPresentationPanel().isVisible());
    }

    // The console's pad storage is in step.
    pads.state.set (SmartPads::StateType::ready);
    ASSERT_EQ (bank.getPadButtons().size(), 4u);
    // Buttons 0 and 1 share the left column and 2 and 3 the right one; own pads would go row by
    // row. The presentation control below them runs from 310 to the switch row at 408.
    const std::array<Rect, 4> expected { Rect (0, 106, 94, 94), Rect (0, 208, 94, 94), Rect (102, 106, 94, 94), Rect (102, 208, 94, 94) };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE (bank.getPadButtons()[i]->isVisible()) << i;
        EXPECT_EQ (bank.getPadButtons()[i]->getBounds(), expected[i]) << i;
    }
    EXPECT_TRUE (bank.getPresentationPanel().isVisible());
    EXPECT_EQ (bank.getPresentationPanel().deviceUID.get(), console);
    EXPECT_EQ (bank.getPresentationPanel().getBounds(), Rect (0, 310, 196, 98));

    // The console's presenter mode locks the bank: the pads show the four actions and take no clicks.
    pads.banksLocked.set (true);
    const std::array<const char*, 4> actions { "Start Presentation", "Blank Slide (White)", "Close Presentation", "Blank Slide (Black)" };
    for (size_t i = 0; i < actions.size(); ++i)
    {
        auto& button = *bank.getPadButtons()[i];
        EXPECT_EQ (button.getOverlayText(), actions[i]);
        bool self = true, children = true;
        button.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
    }
    EXPECT_FALSE (bank.getNextButton().isEnabled());
    pads.banksLocked.set (false);
}
