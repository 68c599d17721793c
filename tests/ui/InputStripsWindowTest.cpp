// A selected system strip and a selected other-maker strip in a window on the X display over the
// rig's engine: the device menu opened and a row picked with mouse events through the peers as the X
// server delivers them, and the screen's pixels of the details panels, the lit input meter and the
// gain's step buttons.
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/main/NonTalmirStrip.h>

#include <support/PrivateXServer.h>

#include <gtest/gtest.h>

// It moves the pointer and captures the screen: on a display of its own.
MIXORA_OWN_X_SERVER ("InputStripsWindow");

namespace
{
using uitest::pixel;
using Type = MixerChannelTypeMixora;

struct OtherStripProbe : NonTalmirStrip
{
    using NonTalmirStrip::NonTalmirStrip;
    using NonTalmirStrip::deviceSelector;
};

const juce::String keyDuo = "/sys/devices/usb1/1-1";

/** The open pop-up menu's window: the desktop's one window that is not the test's. */
juce::Component* menuWindow (const juce::Component& testWindow)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &testWindow && c->isShowing())
            return c;
    return nullptr;
}

/** A mouse event through window's own peer at a point of the screen, the pointer moved there first. */
void sendThroughPeer (juce::Component& window, juce::Point<int> screen, juce::ModifierKeys mods)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    static juce::int64 last = 0;
    last = juce::jmax (last + 1, juce::Time::currentTimeMillis());
    juce::Desktop::setMousePosition (screen);
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (nullptr, screen).toFloat(), mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, last);
}
} // namespace

TEST (InputStripsWindow, TheDeviceMenuPicksARowAndTheScreenShowsThePanels)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    uitest::ViewRig::Options options;
    options.prepare = [] (uitest::ViewRig& r) { r.getCards().addCard (0, "Duo Interface", keyDuo, 2, 0); };
    uitest::ViewRig rig (std::move (options));
    auto& session = rig.getSession();
    auto& mixer = rig.getMixer();
    auto& music = rig.addVirtualChannel (Type::music);
    session.addChannel (MixoraSession::genericUid (0));
    auto& other = session.deviceChannels[0];
    for (auto* c : { &music, static_cast<MixoraSession::Channel*> (&other) })
        c->colour.set (juce::Colour (0xff3d8ae4));

    juce::Component row;
    row.setSize (2 * Strip::stripWidth, 420);
    SystemStrip system (music, MeterLevels (mixer.getInputMeters (Type::music)), mixer, rig.getRecorder(), session, 9);
    OtherStripProbe otherStrip (other, MeterLevels (mixer.getInputMeters (Type::mic1)), mixer, rig.getRecorder(), session, 0,
                                rig.getEngine().getAudioIODevices());
    system.setBounds (0, 0, Strip::stripWidth, 420);
    otherStrip.setBounds (Strip::stripWidth, 0, Strip::stripWidth, 420);
    row.addAndMakeVisible (system);
    row.addAndMakeVisible (otherStrip);
    system.selected.set (true);
    otherStrip.selected.set (true);

    uitest::ViewRig::TestWindow window (row);
    ASSERT_TRUE (window.waitUntilShown());

    int signals = 0;
    sigslot::scoped_connection counter = session.channelSetupChanged.connect ([&] { ++signals; });
    const auto fields = [&] {
        return other.name.get() + " | " + juce::String (other.nonTalmirChannelsMask.get()) + " | " + juce::String (other.numDeviceChannels.get())
               + " | " + other.nonTalmirDeviceUID.get();
    };
    EXPECT_EQ (fields(), "Audio Device | 0 | 0 | ");

    // A click on the device field opens the menu, which stays open.
    auto& selector = otherStrip.deviceSelector;
    window.sendClick (selector, { 20.0f, 10.0f });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return menuWindow (window) != nullptr; }));
    testsupport::runMessageLoopFor (400);
    auto* menu = menuWindow (window);
    ASSERT_NE (menu, nullptr) << "the menu stayed open";
    EXPECT_GE (menu->getWidth(), 200);

    // Its first row is the card: the pointer moves onto it, presses and lets go.
    juce::Component* firstRow = nullptr;
    for (auto* child : menu->getChildren())
        if (child->isVisible() && child->getHeight() > 0 && (firstRow == nullptr || child->getY() < firstRow->getY()))
            firstRow = child;
    ASSERT_NE (firstRow, nullptr);
    const auto onRow = firstRow->getScreenBounds().getCentre();
    sendThroughPeer (*menu, onRow, {});
    testsupport::runMessageLoopFor (150);
    sendThroughPeer (*menu, onRow, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    testsupport::runMessageLoopFor (100);
    sendThroughPeer (*menu, onRow, {});
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return signals > 0; }, 5000)) << fields();
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (signals, 1);
    EXPECT_EQ (fields(), "Duo Interface, USB Audio | 3 | 2 | " + keyDuo);
    EXPECT_EQ (selector.getShownText(), "Duo Interface, USB Audio");
    // The menu fades out on a stand-in window of its own; only the test window stays.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 1; }, 5000));

    // A tone into the music endpoint lights the system strip's input meter.
    rig.signal = uitest::ViewRig::tone (9, 440.0, 0.5f);
    rig.renderBlocks (30);
    system.pollLevels();
    otherStrip.pollLevels();
    window.sendMouseMove (row, { 1.0f, 1.0f });
    window.repaint();   // the X server keeps no picture of what the menu covered
    ASSERT_TRUE (window.waitUntilShown());

    const auto screen = window.captureScreen ("InputStripsWindow");
    ASSERT_TRUE (screen.isValid());
    ASSERT_EQ (screen.getWidth(), row.getWidth());
    EXPECT_EQ (pixel (screen, 10, 300), 0xff262626u) << "the system strip's details panel";
    EXPECT_EQ (pixel (screen, 148 + 10, 400), 0xff262626u) << "the other strip's";
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 22, 141), 0xffbdff00u, 8)) << "the lit band's quiet end";
    EXPECT_EQ (pixel (screen, 21, 182), 0xff3f4245u) << "the lower step button's shape";
    EXPECT_EQ (pixel (screen, 109 + 17, 197), 0xff3f4245u) << "the raise step button's shape";
    EXPECT_EQ (pixel (screen, 148 + 22, 140 + 104 + 3), 0xff000000u) << "the device field";
}
