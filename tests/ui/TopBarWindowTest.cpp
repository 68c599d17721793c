// The two bars in a window on an X display of their own over the rig's engine: the main menu's call-out
// box opened and chosen from, the mix selector's pop-up menu opened on the press, chosen from and closed
// by a channel change, and the screen's pixels of both bars while a take records.
#include "UiImages.h"
#include "ViewRig.h"

#include <app/shell/MixoraKeyListener.h>
#include <ui/main/Bottom.h>
#include <ui/main/MainMenuButton.h>
#include <ui/main/Top.h>
#include <ui/main/TopMixSelector.h>

#include <support/PrivateXServer.h>

#include <gtest/gtest.h>

// It moves the pointer, opens pop-up windows and captures the screen: on a display of its own.
MIXORA_OWN_X_SERVER ("TopBarWindow");

namespace
{
using uitest::pixel;

/** The bars as the main component stacks them, with the world it gives them. */
struct Bars : juce::Component
{
    explicit Bars (uitest::ViewRig& r)
        : keys (&r.getEngine().getFilePlayer(), &r.getEngine().getSmartPads(), &r.getSession().soundsChannel, &r.getEngine().uiMode,
                &deleteRequest, { [this] (int keyCode) { return padKeyDown && keyCode == '1'; },
                                  [this] { return padKeyDown ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys(); } }),
          top (r.getMixer(), r.getRecorder(), r.getEngine().getHidDevices(), r.getEngine().getFirmwareUpdater(), r.getSession(), keys, menu,
               r.getEngine().uiMode, r.getSession().selectedMix, assignmentShown, windowActive),
          bottom (r.getSession(), r.getEngine().getAudioIODevices(), r.getSettings(), r.getEngine().uiMode)
    {
        top.setFreeSpaceSource ([] { return juce::int64 (1) << 40; });
        addAndMakeVisible (top);
        addAndMakeVisible (bottom);
        setSize (990, 152);
    }

    void resized() override
    {
        top.setBounds (0, 0, getWidth(), 76);
        bottom.setBounds (0, 76, getWidth(), 76);
    }

    bool padKeyDown = false;
    sigslot::signal_base<sigslot::detail::null_mutex> deleteRequest;
    Top::MenuSignal menu;
    LocalProperty<bool> assignmentShown { false };
    LocalProperty<bool> windowActive { true };
    MixoraKeyListener keys;
    Top top;
    Bottom bottom;
};

int countOnDesktop (const std::function<bool (juce::Component&)>& matches)
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && matches (*c))
            ++n;
    return n;
}

int callOutBoxes()
{
    return countOnDesktop ([] (juce::Component& c) { return dynamic_cast<juce::CallOutBox*> (&c) != nullptr; });
}

/** The open pop-up menu's window: a visible modal desktop window that is neither a box nor ours. */
juce::Component* menuWindow (juce::Component& ours)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c != &ours && c->isVisible() && c->isCurrentlyModal (false)
                                                   && dynamic_cast<juce::CallOutBox*> (c) == nullptr)
            return c;
    return nullptr;
}
} // namespace

TEST (TopBarWindow, TheMainMenuOpensOneBoxAndARowReleasesThePadsBeforeItsOption)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    uitest::ViewRig rig;
    auto& session = rig.getSession();
    session.soundsChannel.uid.set (MixoraSession::soundsUid());
    Bars bars (rig);
    uitest::ViewRig::TestWindow window (bars);
    ASSERT_TRUE (window.waitUntilShown());

    auto& button = bars.top.getMainMenuButton();
    auto& popover = button.popover;
    std::vector<std::pair<int, bool>> sent;   // option, pad 0 still pressed when it came
    auto& pad = rig.getEngine().getSmartPads().getPad (0);
    sigslot::scoped_connection log = bars.menu.connect ([&] (MainMenuOption o) { sent.emplace_back (static_cast<int> (o), pad.pressed.get()); });

    window.sendClick (button, { 11.0f, 8.0f });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return callOutBoxes() == 1; }, 5000));
    auto* box = juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1);
    ASSERT_NE (dynamic_cast<juce::CallOutBox*> (box), nullptr);
    EXPECT_EQ (box->getComponentID(), "NoOutlinePopover");
    EXPECT_TRUE (box->isAlwaysOnTop());
    EXPECT_TRUE (box->isParentOf (&popover));
    ASSERT_EQ (popover.getItems().size(), 5u);
    const char* texts[] = { "Channel Assignment", "Open System Mixer", "Preferences", "Available Firmware", "About" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (popover.getItems()[(size_t) i]->text, texts[i]);
        EXPECT_EQ (popover.getItems()[(size_t) i]->getBounds(), juce::Rectangle<int> (0, 40 * i, 298, 40));
    }

    // A second opening while the first box is up: the old box goes, one box shows.
    button.openMenu();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return callOutBoxes() == 1 && popover.isShowing(); }, 5000));
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (callOutBoxes(), 1);

    // A pad held by its key when the row is chosen is released before the option goes out.
    bars.padKeyDown = true;
    ASSERT_TRUE (bars.keys.keyStateChanged (true, nullptr));
    ASSERT_TRUE (pad.pressed.get());
    auto& preferences = *popover.getItems()[2];
    juce::Image lit (juce::Image::ARGB, preferences.getWidth(), preferences.getHeight(), true);
    {
        juce::Graphics g (lit);
        preferences.paintButton (g, true, false);
    }
    EXPECT_TRUE (uitest::colourNear (pixel (lit, 150, 2), 0xffb7b7b7u, 6)) << "the highlighted row's light top";
    preferences.triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return callOutBoxes() == 0; }, 5000));
    EXPECT_EQ (sent, (std::vector<std::pair<int, bool>> { { 3, false } }));
    EXPECT_EQ (popover.getParentComponent(), nullptr) << "the pop-over stays the button's";

    // While a take records the button is disabled and dimmed.
    rig.addVirtualChannel (MixerChannelTypeMixora::music);
    bars.top.getRecordButton().triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rig.getRecorder().recordState.get() == MultiTrackRecorder::recording; }, 5000));
    EXPECT_FALSE (button.isEnabled());
    EXPECT_NEAR (button.getAlpha(), 0.5f, 0.01f);

    // The screen: both bars' gradient ends and the record button's red while the take runs.
    rig.signal = uitest::ViewRig::tone (9, 440.0, 0.5f);
    rig.renderBlocks (20);
    bars.top.timerCallback (Top::levelsTimer);
    testsupport::runMessageLoopFor (100);
    const auto screen = window.captureScreen ("TopBarWindow-recording");
    ASSERT_TRUE (screen.isValid());
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 500, 0), 0xff3e3e3eu, 2));
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 300, 75), 0xff262626u, 2));
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 700, 76), 0xff3e3e3eu, 2)) << "the bottom bar's top";
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 700, 151), 0xff262626u, 2));
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 44, 20), 0xffff0000u, 8)) << "the record button's red disc";
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 354, 10), 0xffbdff00u, 40)) << "the meter's lit band";
    bars.top.getRecordButton().triggerClick();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rig.getRecorder().recordState.get() == MultiTrackRecorder::idle; }, 5000));
    testsupport::runMessageLoopFor (100);
    const auto idle = window.captureScreen ("TopBarWindow-idle");
    EXPECT_TRUE (uitest::colourNear (pixel (idle, 44, 20), 0xff24ff00u, 8)) << "green again";
}

TEST (TopBarWindow, TheMixSelectorsMenuOpensOnThePressAndItsChoiceSetsTheMix)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    uitest::ViewRig rig;
    auto& session = rig.getSession();
    Bars bars (rig);
    uitest::ViewRig::TestWindow window (bars);
    ASSERT_TRUE (window.waitUntilShown());
    auto& selector = bars.top.getMixSelector();

    const auto openMenu = [&] {
        window.sendMouseMove (selector, { 100.0f, 18.0f });
        window.sendMouseDown (selector, { 100.0f, 18.0f });
        const bool open = testsupport::runMessageLoopUntil ([&] { return menuWindow (window) != nullptr; }, 5000);
        EXPECT_TRUE (selector.menuOpen.get()) << "open on the press, before the release";
        window.sendMouseUp (selector, { 100.0f, 18.0f });
        return open;
    };
    const auto press = [&] (int keyCode) {
        auto* menu = menuWindow (window);
        ASSERT_NE (menu, nullptr);
        menu->keyPressed (juce::KeyPress (keyCode));
        testsupport::runMessageLoopFor (30);
    };

    // Dismissed with no choice: nothing changes, the darkening goes.
    ASSERT_TRUE (openMenu());
    const auto darkened = selector.createComponentSnapshot (selector.getLocalBounds());
    press (juce::KeyPress::escapeKey);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! selector.menuOpen.get(); }, 5000));
    EXPECT_EQ (session.selectedMix.get(), MixTypeMixora::stream);
    const auto plain = selector.createComponentSnapshot (selector.getLocalBounds());
    EXPECT_EQ (pixel (darkened, 150, 2), 0xff000000u);
    EXPECT_FALSE (pixel (darkened, 292 + 6, 15 + 1) == pixel (plain, 292 + 6, 15 + 1)) << "another chevron while open";

    // The third entry of STREAM, HEADPHONE, CHAT, ...
    ASSERT_TRUE (openMenu());
    for (int i = 0; i < 3; ++i)
        press (juce::KeyPress::downKey);
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! selector.menuOpen.get(); }, 5000));
    EXPECT_EQ (session.selectedMix.get(), MixTypeMixora::chat);
    EXPECT_EQ (selector.getDisplayText(), "CHAT");

    // A change of the channel list while the menu is open closes it and renames the selector.
    session.selectedMix.set (MixTypeMixora::headphone1);
    ASSERT_TRUE (openMenu());
    session.deviceChannels[0].uid.set ({ { 11, 25 }, 1 });
    session.deviceChannels[1].uid.set ({ { 12, 25 }, 1 });
    session.channelsChanged();
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return menuWindow (window) == nullptr; }, 5000));
    EXPECT_FALSE (selector.menuOpen.get());
    EXPECT_EQ (selector.getDisplayText(), "HEADPHONE 1");
    EXPECT_EQ (session.selectedMix.get(), MixTypeMixora::headphone1);
}
