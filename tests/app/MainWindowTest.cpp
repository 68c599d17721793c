/*
 * Runs the real main window over a real engine, with scripted hardware, no sound cards and a
 * keyboard simulated by a set of key codes. Typically a test first puts its settings and channel
 * flag in place, then calls makeWindow, which builds the engine and after it the window that
 * points to the engine. From there it drives the window by calls or by running the message loop,
 * and reads the result from the window, its main component, the settings or the engine. TearDown
 * takes the two apart in the reverse order.
 */
#include <app/MainWindow.h>
#include <app/shell/QuitHandler.h>
#include <engine/backend/MixoraEngine.h>
#include <ui/main/MainComponent.h>

#include <support/FakeAudioSystem.h>
#include <support/MessageLoop.h>
#include <support/PrivateXServer.h>
#include <support/ScriptedHidSystem.h>
#include <support/TemporaryHome.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <set>

// The main window is stacked and given the focus: on a display of its own.
MIXORA_OWN_X_SERVER ("MainWindowTest");

namespace
{
/** A main window over the engine, with a keyboard the test holds keys on. */
class MainWindowTest : public testing::Test
{
protected:
    void makeWindow()
    {
        MixoraEngine::Platform services;
        services.audioSystem = &cards;
        services.chooseAudioServer = [] { return platform::audio::AudioServerChoice {}; };
        engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (services));
        if (withChannel)
            engine->getSession().deviceChannels[3].uid.set (ChannelUID { { 0x42, 1 }, 1 });
        engine->getSession().soundsChannel.uid.set (ChannelUID { { 7, 5 }, 24 });

        // Ctrl counts as held as long as at least one key is in the set, so a test holds Ctrl+3 by
        // inserting the one code.
        window = std::make_unique<MixoraApplication::MainWindow> (
            "TALMIR COHERA", engine.get(), &settings, &quitHandler, &restart,
            MixoraKeyListener::KeyboardState { [this] (int code) { return down.count (code) != 0; },
                                               [this] { return juce::ModifierKeys (down.empty() ? 0 : juce::ModifierKeys::ctrlModifier); } });
    }

    void TearDown() override
    {
        // The window was given a plain pointer to the engine, so it has to go first.
        window = nullptr;
        // Deferred work of the views just deleted (a strip's hover update is due 50 ms after it was
        // made) runs out while everything it may reach is still there.
        testsupport::runMessageLoopFor (100);
        engine = nullptr;
    }

    testsupport::TemporaryHome home;
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;   // no sound card, no sound server
    ApplicationSettings settings;
    LocalProperty<bool> suspended;
    QuitHandler quitHandler { &settings.closeAction };
    sigslot::signal_base<sigslot::detail::null_mutex> restart;
    std::set<int> down;
    bool withChannel = false;
    std::unique_ptr<MixoraEngine> engine;
    std::unique_ptr<MixoraApplication::MainWindow> window;
};
} // namespace

TEST (MainWindowState, ParsesFourIntegersWithAnySeparator)
{
    // Numbers are read in order and whatever stands between them is skipped; the ones not found
    // become 0, so 5 6 gives a rectangle of size 0 by 0 at 5, 6.
    const struct
    {
        const char* text;
        juce::Rectangle<int> expected;
    } cases[] = {
        { "0 0 1200 595", { 0, 0, 1200, 595 } },
        { "10,20;1100\t595", { 10, 20, 1100, 595 } },
        { "1 2\r\n3 4", { 1, 2, 3, 4 } },
        { "5 6", { 5, 6, 0, 0 } },
        { "garbage", { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (MixoraApplication::MainWindow::parseWindowState (c.text), c.expected);
    }
}

TEST_F (MainWindowTest, RestoresTheSavedSizeButNotThePosition)
{
    settings.windowState.set ("300 200 1200 595");
    makeWindow();

    const auto content = window->getMainComponent()->getBounds();
    EXPECT_EQ (content, juce::Rectangle<int> (0, 0, 1200, 595));
    EXPECT_EQ (window->getComponentID(), "MainWindow");
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isVisible());

    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR (window->getBounds().getCentreX(), display.getCentreX(), 1);
}

TEST_F (MainWindowTest, LimitsTheContentWidthAndHoldsItsHeight)
{
    makeWindow();
    // The window may be larger than its content by the frame, and the limits apply to the content.
    // Asking for 800 by 400 is raised to 990 by 595; asking for 1800 by 900 of content, frame
    // added, is cut to 1400 by 595.
    const auto frameWidth = window->getWidth() - window->getMainComponent()->getWidth();
    const auto frameHeight = window->getHeight() - window->getMainComponent()->getHeight();

    window->setBoundsConstrained ({ 0, 0, 800, 400 });
    EXPECT_EQ (window->getMainComponent()->getWidth(), 990);
    EXPECT_EQ (window->getMainComponent()->getHeight(), 595);

    window->setBoundsConstrained ({ 0, 0, 1800 + frameWidth, 900 + frameHeight });
    EXPECT_EQ (window->getMainComponent()->getWidth(), 1400);
    EXPECT_EQ (window->getMainComponent()->getHeight(), 595);
}

TEST_F (MainWindowTest, SavesTheContentBoundsWhenDestroyed)
{
    settings.windowState.set ("0 0 1100 595");
    makeWindow();
    // Destroying the window writes the setting, and the text is the content's place inside the
    // window, 0 0, followed by its size.
    window = nullptr;

    EXPECT_EQ (settings.windowState.get(), "0 0 1100 595");
}

TEST_F (MainWindowTest, FirstRunOpensTheChannelAssignment)
{
    makeWindow();
    auto& assignment = window->getMainComponent()->sessionEditWindow;

    EXPECT_TRUE (assignment.shown.get());
    // The request to show and the window on screen are separate: shown is set even in a build
    // without assignment pages, where the window must stay invisible.
    EXPECT_EQ (assignment.isVisible(), SessionEditWindow::hasAssignmentPages) << "an empty window opened";
    EXPECT_EQ (assignment.secondStep.get(), SessionEdit::Step::first);
    EXPECT_EQ (assignment.thirdStep.get(), SessionEdit::Step::second);
}

TEST_F (MainWindowTest, ADeviceInUpdateModeIsReportedOnceTheWindowIsMade)
{
    testsupport::ScriptedHidDevice::Description waiting;
    waiting.vendorId = BuildSettings::makerVendorId;
    waiting.productId = 9;   // the update mode of product 8
    waiting.serialNumber = "W1";
    // Plugged in before the engine exists, so the device is there from the start and no later
    // arrival can cause the report.
    hidSystem.plug (waiting);

    int reports = 0;
    MixoraEngine::Platform services;
    services.audioSystem = &cards;
    services.chooseAudioServer = [] { return platform::audio::AudioServerChoice {}; };
    // Built by hand instead of through makeWindow, because the counter has to be connected between
    // the making of the engine and that of the window.
    engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (services));
    // Disconnects when the test body ends, before TearDown runs the message loop with the engine
    // alive and the counter gone.
    const sigslot::scoped_connection counting = engine->getFirmwareWatcher().updateNeeded.connect ([&reports] { ++reports; });
    // Whatever was posted before a task posted now has run once that task runs.
    const auto drain = [] {
        bool drained = false;
        juce::MessageManager::callAsync ([&drained] { drained = true; });
        return testsupport::runMessageLoopUntil ([&drained] { return drained; });
    };
    ASSERT_TRUE (drain());
    EXPECT_EQ (reports, 0) << "reported before the window asked";

    window = std::make_unique<MixoraApplication::MainWindow> (
        "TALMIR COHERA", engine.get(), &settings, &quitHandler, &restart,
        MixoraKeyListener::KeyboardState { [] (int) { return false; }, [] { return juce::ModifierKeys(); } });

    ASSERT_TRUE (drain());
    EXPECT_EQ (reports, 1);

    // The main component answers it with the firmware window, which lists the waiting device.
    auto& firmwareWindow = *window->getMainComponent()->firmwareUpdateWindow;
    EXPECT_TRUE (firmwareWindow.shown.get());
    EXPECT_TRUE (firmwareWindow.isOnDesktop());
    EXPECT_EQ (firmwareWindow.content.getItems().size(), 1u);
}

TEST_F (MainWindowTest, ASessionWithAChannelOpensNoAssignment)
{
    withChannel = true;
    makeWindow();

    EXPECT_FALSE (window->getMainComponent()->sessionEditWindow.shown.get());
}

TEST_F (MainWindowTest, CloseButtonAsksTheQuitHandler)
{
    makeWindow();
    int prompts = 0;
    quitHandler.quitPromptRequested.connect ([&] { ++prompts; });

    // The press is just a question: the handler sends out the prompt request, the prompt appears,
    // and the window stays open meanwhile.
    window->closeButtonPressed();

    EXPECT_EQ (prompts, 1);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->getMainComponent()->quitPromptWindow.isShown.get());
    EXPECT_TRUE (window->getMainComponent()->quitPromptWindow.isVisible());
    EXPECT_TRUE (window->getMainComponent()->quitPromptWindow.component.askEachTimeToggle.getToggleState());
}

TEST_F (MainWindowTest, KeysReachTheListenerAndFocusLeavingReleases)
{
    withChannel = true;
    makeWindow();
    // Banks count from 0 and hold 8 pads, so key 3, the third of its bank, is pad 2 * 8 + 2 = 18.
    engine->getSmartPads().selectedBank.set (2);

    down.insert ('3');
    ASSERT_NE (window->getPeer(), nullptr);
    // Goes in at the native window, so the path from there to the key listener is tested too. The
    // event names no key; the listener looks up what is held in the set.
    EXPECT_TRUE (window->getPeer()->handleKeyUpOrDown (true));
    EXPECT_TRUE (engine->getSmartPads().getPad (18).pressed.get());

    // Focus moves to another window: the held pad is let go although the key is still down.
    juce::Component elsewhere;
    elsewhere.setWantsKeyboardFocus (true);
    elsewhere.setBounds (0, 0, 100, 100);
    elsewhere.addToDesktop (0);
    elsewhere.setVisible (true);
    elsewhere.grabKeyboardFocus();
    window->focusOfChildComponentChanged (juce::Component::focusChangedDirectly);
    EXPECT_FALSE (engine->getSmartPads().getPad (18).pressed.get());
}

TEST_F (MainWindowTest, PublishesWhetherItIsTheActiveWindow)
{
    makeWindow();
    std::vector<bool> heard;
    window->isActive.changed.connect ([&] (bool on) { heard.push_back (on); });

    window->toFront (true);
    // A server that gives no focus would make the rest fail for no fault of the window, so the
    // test is skipped there.
    if (! testsupport::runMessageLoopUntil ([&] { return window->isActiveWindow(); }, 2000))
        GTEST_SKIP() << "this X server gives no window the focus";

    EXPECT_TRUE (window->isActive.get());

    juce::DocumentWindow other ("other", juce::Colours::black, juce::DocumentWindow::closeButton);
    other.setVisible (true);
    other.toFront (true);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! window->isActive.get(); }, 2000));

    window->toFront (true);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return window->isActive.get(); }, 2000));
    // One entry per change: active, inactive, active again. A repeated signal with the same value
    // would make the list longer.
    EXPECT_EQ (heard, (std::vector<bool> { true, false, true }));
}
