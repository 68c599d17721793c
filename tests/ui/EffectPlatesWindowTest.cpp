// The echo and reverb plates in a window on an X server of this test's own (the pointer is moved for
// real), bound to a pad of the rig's engine as the effects pop-over binds them: the echo's DELAY knob
// dragged through the X server, and the window as the server shows it, its ticks, scale dots and lit
// switches checked where the layout puts them.
#include "EffectPlateTesting.h"
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/processing/plates/EchoLookAndFeel.h>
#include <ui/processing/plates/EffectRotary.h>

#include <cmath>

namespace
{
using uitest::pixel;
using uitest::plateKnob;

/** Runs xdotool with args; its output, or an empty string when it failed. */
juce::String xdotool (const juce::StringArray& args)
{
    juce::ChildProcess process;
    juce::StringArray command { "/usr/bin/xdotool" };
    command.addArray (args);
    if (! process.start (command))
        return {};

    const auto output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (5000) && process.getExitCode() == 0 ? output + " " : juce::String();
}

/** The pointer's position on the X screen, from `xdotool getmouselocation`. */
juce::Point<int> pointerOnScreen()
{
    juce::Point<int> p { -1, -1 };
    for (const auto& w : juce::StringArray::fromTokens (xdotool ({ "getmouselocation" }), " ", ""))
    {
        if (w.startsWith ("x:"))
            p.x = w.substring (2).getIntValue();
        else if (w.startsWith ("y:"))
            p.y = w.substring (2).getIntValue();
    }
    return p;
}

/** The two plates one above the other, as big as the pop-over shows one. */
struct PlateStack : juce::Component
{
    PlateStack()
    {
        addAndMakeVisible (echo);
        addAndMakeVisible (reverb);
        setSize (743, 600);
    }

    void resized() override
    {
        echo.setBounds (0, 0, 743, 300);
        reverb.setBounds (0, 300, 743, 300);
    }

    EchoPlate echo;
    ReverbPlate reverb;
};
} // namespace

TEST (EffectPlatesWindow, DelayDragReachesThePadAndThePointerComesBack)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    uitest::ViewRig rig;
    auto& pad = rig.getEngine().getSmartPads().getPad (3);
    pad.echo.enabled.set (true);
    pad.reverb.enabled.set (true);

    PlateStack plates;
    uitest::PadBinding binding (pad, plates.echo, plates.reverb);
    uitest::ViewRig::TestWindow window (plates, { 40, 120 });
    ASSERT_TRUE (window.waitUntilShown());

    auto& delay = dynamic_cast<EffectRotary&> (plateKnob (plates.echo, "delayKnob"));
    const auto before = plates.echo.settings.delay.get();
    const auto startPosition = delay.getValue();
    const auto press = delay.localPointToGlobal (juce::Point<int> (58, 58));

    ASSERT_FALSE (xdotool ({ "mousemove", juce::String (press.x), juce::String (press.y), "mousedown", "1" }).isEmpty());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return delay.isMouseButtonDown(); }, 5000));
    EXPECT_EQ (delay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NoCursor));
    EXPECT_EQ (delay.pressPosition, press);

    EXPECT_FALSE (xdotool ({ "mousemove", juce::String (press.x), juce::String (press.y - 80) }).isEmpty());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return plates.echo.settings.delay.get() != before; }, 5000));
    EXPECT_FALSE (xdotool ({ "mouseup", "1" }).isEmpty());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! delay.isMouseButtonDown(); }, 5000));

    // 80 px up of the framework's 250 px for a whole turn.
    EXPECT_NEAR (delay.getValue(), startPosition + 0.32, 0.011);
    EXPECT_EQ (plates.echo.settings.delay.get(), (float) delay.getValue());
    EXPECT_EQ (pad.echo.delay.get(), plates.echo.settings.delay.get());
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return pointerOnScreen() == press; }, 5000))
        << pointerOnScreen().toString() << " after a press at " << press.toString();
    EXPECT_EQ (delay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Park the pointer away from the plates and let the last repaints reach the server.
    xdotool ({ "mousemove", "1500", "900" });
    testsupport::runMessageLoopFor (200);
    if (auto* peer = window.getWindowPeer())
        peer->performAnyPendingRepaintsNow();
    testsupport::runMessageLoopFor (100);

    const auto screen = window.captureScreen ("EffectPlatesWindow-AfterDrag");
    ASSERT_TRUE (screen.isValid());
    ASSERT_EQ (screen.getWidth(), plates.getWidth());

    // The amber ticks round the dragged knob (they stay while it turns).
    const auto c = delay.getBounds().toFloat().getCentre();
    for (int i = 0; i < EchoLookAndFeel::numTicks; ++i)
    {
        const auto a = -2.3561945 + i * 0.2617994;
        const auto x = juce::roundToInt (c.x + 50.5 * std::sin (a) - 0.5);
        const auto y = juce::roundToInt (c.y - 50.5 * std::cos (a) - 0.5);
        EXPECT_EQ (pixel (screen, x, y), EchoLookAndFeel::tickColour) << "tick " << i;
    }

    // The four scale dots, 38 px from the small knobs' centres at the sweep's ends.
    for (const auto* id : { "lowCutKnob", "highCutKnob" })
    {
        const auto centre = plateKnob (plates.echo, id).getBounds().getCentre();
        for (double degrees : { -135.0, 135.0 })
        {
            const auto a = degrees * juce::MathConstants<double>::pi / 180.0;
            const juce::Point<int> dot { (int) (centre.x + 38.0 * std::sin (a)), (int) (centre.y - 38.0 * std::cos (a)) };
            EXPECT_EQ (pixel (screen, dot.x, dot.y), EchoPlate::amber) << id << " " << degrees;
        }
    }

    // Both switches lit: the echo lever's amber tip stands up, the reverb's white thumb is in its upper half.
    const auto& echoSwitch = uitest::plateChild<EchoPlate::PowerSwitch> (plates.echo);
    EXPECT_EQ (pixel (screen, echoSwitch.getX() + 20, echoSwitch.getY() + 25), EchoPlate::amber);
    const auto& reverbSwitch = uitest::plateChild<ReverbPlate::PowerSwitch> (plates.reverb);
    const auto thumb = reverbSwitch.getThumb().getCentre().roundToInt() + reverbSwitch.getPosition() + plates.reverb.getPosition();
    EXPECT_TRUE (uitest::colourNear (pixel (screen, thumb.x, thumb.y), 0xffffffff, 24)) << juce::String::toHexString ((int) pixel (screen, thumb.x, thumb.y));
}
