// Three strips in a window on the X display over the rig's engine, driven with mouse events through
// the window's peer as the X server delivers them: a fader drag that reaches the session and the
// mixer, the remove and disable buttons on hover, the bubble of a disabled fader, and the screen's
// pixels of a plain, a disabled and a selected strip with a lit meter.
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/main/Strip.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include <support/PrivateXServer.h>

#include <gtest/gtest.h>

#include <cmath>

// It moves the pointer and captures the screen: on a display of its own.
MIXORA_OWN_X_SERVER ("StripWindow");

namespace
{
using uitest::pixel;
using Type = MixerChannelTypeMixora;

struct StripProbe : Strip
{
    using Strip::Strip;
    using Strip::channelButton;
    using Strip::disableButton;
    using Strip::fader;
    using Strip::removeButton;
};

juce::BubbleMessageComponent* bubbleOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* bubble = dynamic_cast<juce::BubbleMessageComponent*> (desktop.getComponent (i)))
            return bubble;
    return nullptr;
}

/** A point of the fader at position (0 bottom, 1 top), in the fader's coordinates: the thumb's centre
    travels between the fader's ends less its radius. */
juce::Point<float> faderPoint (const juce::Slider& fader, double position)
{
    const auto radius = 0.7f * (float) fader.getWidth();
    const auto travel = (float) fader.getHeight() - 2.0f * (float) (int) radius;
    return { 0.5f * (float) fader.getWidth(), (float) (int) radius + (float) (1.0 - position) * travel };
}
} // namespace

TEST (StripWindow, FaderDragBubbleHoverAndTheScreensPixels)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    uitest::ViewRig rig;
    auto& session = rig.getSession();
    auto& mixer = rig.getMixer();
    const Type types[] = { Type::music, Type::game, Type::system };
    for (auto type : types)
        rig.addVirtualChannel (type);
    auto& music = session.channelForInput (toIndex (Type::music));
    auto& game = session.channelForInput (toIndex (Type::game));
    game.mixes[1].disabled.set (true);

    juce::Component row;
    row.setSize (3 * Strip::stripWidth, 420);
    std::vector<std::unique_ptr<StripProbe>> strips;
    for (auto type : types)
    {
        auto& channel = session.channelForInput (toIndex (type));
        channel.colour.set (juce::Colour (0xff3d8ae4));
        strips.push_back (std::make_unique<StripProbe> (channel, MeterLevels (mixer.getInputMeters (type)), mixer, rig.getRecorder(),
                                                        session, toIndex (type), nullptr));
        strips.back()->setBounds ((int) (strips.size() - 1) * Strip::stripWidth, 0, Strip::stripWidth, 420);
        row.addAndMakeVisible (*strips.back());
    }
    auto& plain = *strips[0];
    auto& disabled = *strips[1];
    auto& selected = *strips[2];

    uitest::ViewRig::TestWindow window (row);
    ASSERT_TRUE (window.waitUntilShown());

    // A drag on the first fader, in the stream mix, ends where the pointer ends.
    window.sendMouseDown (plain.fader, faderPoint (plain.fader, 0.2));
    window.sendMouseDrag (plain.fader, faderPoint (plain.fader, 0.9));
    window.sendMouseDrag (plain.fader, faderPoint (plain.fader, 0.7));
    window.sendMouseUp (plain.fader, faderPoint (plain.fader, 0.7));
    EXPECT_NEAR (plain.fader.getValue(), 0.7, 0.011);
    plain.pollLevels();
    const auto level = plain.levelForPosition ((float) plain.fader.getValue());
    EXPECT_EQ (music.currentLevelDB.get(), level);
    EXPECT_EQ (music.mixes[0].outputLevelDB.get(), level);
    EXPECT_NEAR (mixer.getStreamMix().getStrip (Type::music)->level.get(), std::pow (10.0f, level / 20.0f), 1e-6f);

    // Hovering shows the remove button, but not while a take is recording.
    window.sendMouseMove (plain, { 20.0f, 300.0f });
    EXPECT_TRUE (plain.removeButton->isVisible());
    EXPECT_FALSE (plain.disableButton.isVisible());
    rig.getRecorder().recordState.set (MultiTrackRecorder::recording);
    EXPECT_FALSE (plain.removeButton->isVisible());
    rig.getRecorder().recordState.set (MultiTrackRecorder::idle);
    EXPECT_TRUE (plain.removeButton->isVisible());
    window.sendMouseMove (disabled, { 20.0f, 300.0f });
    EXPECT_FALSE (plain.removeButton->isVisible());

    // A press on a fader that cannot move puts a bubble on the desktop for about a second.
    disabled.fader.setEnabled (false);
    window.sendMouseDown (disabled.fader, faderPoint (disabled.fader, 0.5));
    window.sendMouseUp (disabled.fader, faderPoint (disabled.fader, 0.5));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return bubbleOnDesktop() != nullptr; }, 2000));
    const auto shown = juce::Time::getMillisecondCounter();
    const auto bubbleBounds = bubbleOnDesktop()->getScreenBounds();
    EXPECT_TRUE (bubbleBounds.getWidth() > 274 && bubbleBounds.getWidth() < 330) << bubbleBounds.toString();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return bubbleOnDesktop() == nullptr; }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - shown, 900u);
    // Its fade-out runs on a stand-in window of its own; only the test window stays.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 1; }, 5000));
    EXPECT_EQ (music.currentLevelDB.get(), level) << "the press moved nothing";

    // Mix 1: the second channel is disabled there; hovering shows the disable button, never remove.
    session.selectedMix.set (MixTypeMixora::headphone1);
    window.sendMouseMove (plain, { 20.0f, 300.0f });
    EXPECT_TRUE (plain.disableButton.isVisible());
    EXPECT_FALSE (plain.removeButton->isVisible());
    window.sendClick (selected.channelButton, { 30.0f, 30.0f });
    EXPECT_TRUE (selected.selected.get());
    window.sendMouseMove (row, { 1.0f, 1.0f });

    // A tone on the music input lights the first strip's meter.
    rig.signal = uitest::ViewRig::tone (9, 440.0, 0.5f);
    rig.renderBlocks (30);
    for (auto& s : strips)
        s->pollLevels();
    ASSERT_TRUE (window.waitUntilShown());

    const auto screen = window.captureScreen ("StripWindow");
    ASSERT_TRUE (screen.isValid());
    ASSERT_EQ (screen.getWidth(), row.getWidth());
    EXPECT_EQ (pixel (screen, 10, 300), 0xff171717u) << "a plain strip";
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 148 + 10, 300), 0xff0c0c0cu, 1)) << "the overlay of the disabled one";
    EXPECT_EQ (pixel (screen, 296 + 10, 300), 0xff262626u) << "the selected one";
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 57, 345), 0xffbdff00u, 8)) << "the lit meter's quiet end";
    EXPECT_TRUE (uitest::colourNear (pixel (screen, 148 + 57, 345), 0xff1f2122u, 2)) << "the unlit meter under the overlay";
}
