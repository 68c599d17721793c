// The processing panel in a real window on an X server of this test's own, over the view rig's
// engine and a scripted console: the ADVANCED switch clicked through the window's peer, the
// confirmation answered with keys through the X server, the console's reset levels as the console
// receives them, and the window as the server shows it (the three on-board pages and both simple
// forms) checked where the panel's layout puts its rings, arcs and curves.
#include "ConsolePageRig.h"
#include "UiImages.h"

#include <devices/session/DeviceKinds.h>
#include <ui/processing/OstrelPanel.h>

#include <support/PrivateXServer.h>

#include <gtest/gtest.h>

#include <cmath>

// It clicks and types through the X server and captures the screen: on a display of its own.
MIXORA_OWN_X_SERVER ("OnBoardPanelWindow");

namespace
{
using Page = OstrelProcessingPage;
}

namespace
{
constexpr int panelWidth = 609;
constexpr int panelHeight = 342;
constexpr juce::uint32 accent = 0xffbdff00;
constexpr juce::uint32 ringOff = 0xff202020;
const juce::Rectangle<int> graphArea { 18, 71, 195, 205 };

juce::uint32 at (const juce::Image& screen, juce::Component& window, juce::Component& c, juce::Point<int> p)
{
    const auto q = window.getLocalPoint (&c, p);
    return uitest::pixel (screen, q.x, q.y);
}

bool anyNear (const juce::Image& screen, juce::Component& window, juce::Component& c, juce::Rectangle<int> area,
              juce::uint32 colour, int tolerance = 6)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (uitest::colourNear (at (screen, window, c, { x, y }), colour, tolerance))
                return true;
    return false;
}

juce::AlertWindow* currentAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    return modal->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0)) : nullptr;
}

/** A key to the window through the X server, as a user's key press arrives. */
bool sendKeyThroughX (juce::Component& window, const juce::String& keyName)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;

    const auto windowId = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());
    juce::ChildProcess xdotool;
    if (! xdotool.start (juce::StringArray { "/usr/bin/xdotool", "key", "--window", windowId, keyName }))
        return false;
    return xdotool.waitForProcessToFinish (5000) && xdotool.getExitCode() == 0;
}

/** What the details view hands a panel. */
struct PanelHost
{
    LocalProperty<bool> modalPrompt { false };
    LocalProperty<int> attachedProductId { 0xFFFF };
    LocalProperty<bool> fixed60HzMode { false };
    MeterLevels levels;
};

class OnBoardPanelWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! uitest::hasDisplay())
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE (rig.isLinked());
        rig.useInput (channel, 1);
        channel.onBoardProcessing.set (true);
        channel.noiseGate.set ({ true, -30.0f, 5.0f, 0.1f, 0.2f, -40.0f, 0.25f });
        CompressorParams c;
        c.generation = 2;
        c.v2ThresholdDb = -30.0f;
        c.v2Ratio = 3.0f;
        c.v2AttackMs = 2.0f;
        c.v2ReleaseMs = 50.0f;
        c.v2GainDb = 3.0f;
        c.enabled = true;
        channel.compressor.set (c);
        channel.dunmor.set ({ true, 60.0f, 150.0f, 0.0f });
        channel.veylaExciter.set ({ true, 40.0f, 2500.0f, 0.0f });
    }

    void TearDown() override
    {
        // Boxes still closing delete themselves while the look-and-feel is there.
        testsupport::runMessageLoopFor (50);
    }

    /** Runs the loop until the alert is up, showing and focused; null when it never was. */
    static juce::AlertWindow* waitForAlert()
    {
        if (! testsupport::runMessageLoopUntil ([] { return currentAlert() != nullptr && currentAlert()->isShowing(); }, 5000))
            return nullptr;
        auto* alert = currentAlert();
        testsupport::runMessageLoopUntil ([alert] { return alert->hasKeyboardFocus (true); }, 2000);
        return alert;
    }

    /** Paints what is pending, then the window as the X server shows it. */
    static juce::Image capture (uitest::ViewRig::TestWindow& window, const juce::String& name)
    {
        testsupport::runMessageLoopFor (200);
        window.getWindowPeer()->performAnyPendingRepaintsNow();
        testsupport::runMessageLoopFor (200);
        return window.captureScreen (name);
    }

    uitest::ConsolePageRig rig;
    PanelHost host;
    MixoraSession::AudioDeviceChannel channel;
};
} // namespace

TEST_F (OnBoardPanelWindow, LeavingAdvancedModeAsksFirstAndResetsTheConsolesLevels)
{
    auto& record = rig.channelRecord (0).enhancers;
    record.bypassProcessing.set (false);
    record.depth.set (10);
    record.sparkle.set (20);
    record.punch.set (30);
    record.advancedProcessing.set (true);

    auto panel = std::make_unique<OstrelPanel> (rig.devices(), channel, host.levels, host.modalPrompt, host.attachedProductId,
                                                host.fixed60HzMode);
    panel->setSize (panelWidth, panelHeight);
    panel->shownPage.set (true);
    ASSERT_TRUE (panel->advancedOn.get());
    uitest::ViewRig::TestWindow window (*panel);
    ASSERT_TRUE (window.waitUntilShown());

    // The three on-board pages as the server shows them: each with its curve in the graph.
    const struct
    {
        Page page;
        const char* name;
    } pages[] { { Page::noiseGate, "onboard_gate_page" }, { Page::compressor, "onboard_compressor_page" }, { Page::exciter, "onboard_exciter_page" } };
    for (const auto& p : pages)
    {
        SCOPED_TRACE (p.name);
        panel->pageIndex.set (static_cast<int> (p.page));
        const auto screen = capture (window, p.name);
        ASSERT_TRUE (screen.isValid());
        // The gate draws its threshold lines in white, the others their curves in the accent.
        EXPECT_TRUE (anyNear (screen, window, *panel, graphArea.reduced (4), p.page == Page::noiseGate ? 0xffffffff : accent, 40))
            << "the curve";
        EXPECT_TRUE (uitest::colourNear (at (screen, window, *panel->advancedSwitch, { 11, 1 }), accent, 6)) << "ADVANCED on";
    }

    // ADVANCED clicked: the box asks, and Escape keeps advanced mode.
    const auto centre = panel->advancedSwitch->getLocalBounds().getCentre().toFloat();
    window.sendClick (*panel->advancedSwitch, centre);
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (host.modalPrompt.get());
    EXPECT_EQ (alert->getName(), juce::translate ("Disabling Advanced"));
    ASSERT_TRUE (sendKeyThroughX (*alert, "Escape"));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return currentAlert() == nullptr; }, 5000));
    EXPECT_FALSE (host.modalPrompt.get());
    EXPECT_TRUE (panel->advancedOn.get());
    EXPECT_TRUE (record.advancedProcessing.get());
    EXPECT_EQ (record.depth.get(), 10);

    // Return continues: simple mode, the first levels at once, the final ones 500 ms later, and the
    // console takes each of them.
    window.sendClick (*panel->advancedSwitch, centre);
    alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (sendKeyThroughX (*alert, "Return"));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return currentAlert() == nullptr; }, 5000));
    EXPECT_FALSE (host.modalPrompt.get());
    EXPECT_FALSE (panel->advancedOn.get());
    EXPECT_FALSE (record.advancedProcessing.get());
    EXPECT_EQ (record.depth.get(), 74);
    EXPECT_EQ (record.sparkle.get(), 79);
    EXPECT_EQ (record.punch.get(), 69);

    testsupport::runMessageLoopFor (600);
    EXPECT_EQ (record.depth.get(), 75);
    EXPECT_EQ (record.sparkle.get(), 80);
    EXPECT_EQ (record.punch.get(), 70);
    // The console keeps the levels as fractions of 100.
    const auto near = [] (const juce::var& v, double level) { return std::abs ((double) v - level / 100.0) < 1.0e-6; };
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] {
        const auto node = rig.consoleChannel (0);
        return near (node[IDs::channelDepth], 75) && near (node[IDs::channelSparkle], 80) && near (node[IDs::channelPunch], 70);
    }, 5000)) << "the console received the levels: " << rig.consoleChannel (0)[IDs::channelDepth].toString()
               << " " << rig.consoleChannel (0)[IDs::channelSparkle].toString() << " " << rig.consoleChannel (0)[IDs::channelPunch].toString();

    // The simple form of the console: the knobs' arcs, lit from six o'clock clockwise.
    EXPECT_TRUE (panel->depthRotary->isVisible());
    const auto simple = capture (window, "onboard_simple_enhancers");
    ASSERT_TRUE (simple.isValid());
    for (auto* r : { panel->depthRotary.get(), panel->sparkleRotary.get(), panel->punchRotary.get() })
    {
        EXPECT_TRUE (anyNear (simple, window, *r, { 0, 30, 5, 8 }, accent, 8)) << "nine o'clock lit from 25 on";
        EXPECT_FALSE (anyNear (simple, window, *r, { 54, 54, 5, 5 }, accent, 8)) << "half past four dark below 87";
    }

    // Deleting the panel within the 500 ms: the later levels never come.
    record.advancedProcessing.set (true);
    window.sendClick (*panel->advancedSwitch, centre);
    alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (sendKeyThroughX (*alert, "Return"));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return currentAlert() == nullptr; }, 5000));
    EXPECT_EQ (record.depth.get(), 74);
    window.setVisible (false);
    window.removeAllChildren();
    panel.reset();
    testsupport::runMessageLoopFor (700);
    EXPECT_EQ (record.depth.get(), 74);
    EXPECT_EQ (record.sparkle.get(), 79);
    EXPECT_EQ (record.punch.get(), 69);
}

TEST_F (OnBoardPanelWindow, RoundButtonsLightTheirRingsForTheBlocksThatAreOn)
{
    MixoraSession::AudioDeviceChannel microphone;
    microphone.product.set (26);
    microphone.uid.set ({ makeDeviceUid (26, 12), 1 });
    microphone.onBoardProcessing.set (true);
    microphone.noiseGate.set ({ true, -30.0f, 5.0f, 0.1f, 0.2f, -40.0f, 0.25f });
    microphone.veylaExciter.set ({ true, 40.0f, 2500.0f, 0.0f });

    OstrelPanel panel (rig.devices(), microphone, host.levels, host.modalPrompt, host.attachedProductId, host.fixed60HzMode);
    panel.setSize (panelWidth, panelHeight);
    panel.shownPage.set (true);
    uitest::ViewRig::TestWindow window (panel);
    ASSERT_TRUE (window.waitUntilShown());

    // A click on the compressor's button switches its block on and lights its ring.
    window.sendClick (panel.compressorButton, panel.compressorButton.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return microphone.compressor.get().enabled; }, 3000));
    EXPECT_EQ (panel.pageIndex.get(), static_cast<int> (Page::compressor));

    const auto screen = capture (window, "onboard_simple_buttons");
    ASSERT_TRUE (screen.isValid());
    const struct
    {
        OstrelDrawableButtons* button;
        juce::uint32 ring;
    } rings[] { { &panel.gateButton, accent }, { &panel.compressorButton, accent }, { &panel.exciterButton, accent }, { &panel.dunmorButton, ringOff } };
    for (const auto& r : rings)
    {
        SCOPED_TRACE (r.button->getName().toStdString());
        EXPECT_TRUE (uitest::colourNear (at (screen, window, *r.button, { 28, 1 }), r.ring, 6));
    }
}

TEST_F (OnBoardPanelWindow, APanelDeletedWhileItAsksLowersThePromptAndTheAnswerReachesNothing)
{
    auto& record = rig.channelRecord (0).enhancers;
    record.advancedProcessing.set (true);
    record.depth.set (10);

    auto panel = std::make_unique<OstrelPanel> (rig.devices(), channel, host.levels, host.modalPrompt, host.attachedProductId,
                                                host.fixed60HzMode);
    panel->setSize (panelWidth, panelHeight);
    panel->shownPage.set (true);
    uitest::ViewRig::TestWindow window (*panel);
    ASSERT_TRUE (window.waitUntilShown());
    window.sendClick (*panel->advancedSwitch, panel->advancedSwitch->getLocalBounds().getCentre().toFloat());
    ASSERT_NE (waitForAlert(), nullptr);
    EXPECT_TRUE (host.modalPrompt.get());

    // The box's window stays (it is the box's owner); only the panel goes.
    window.removeAllChildren();
    panel.reset();
    EXPECT_FALSE (host.modalPrompt.get());

    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (sendKeyThroughX (*alert, "Return"));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return currentAlert() == nullptr; }, 5000));
    testsupport::runMessageLoopFor (600);
    EXPECT_TRUE (record.advancedProcessing.get());
    EXPECT_EQ (record.depth.get(), 10);
}
