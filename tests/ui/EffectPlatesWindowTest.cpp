// The echo and reverb plates in a window on an X server of this test's own (the pointer is moved for
// real), bound to a pad of the rig's engine as the effects pop-over binds them: the echo's DELAY knob
// dragged through the X server, and the window as the server shows it, its ticks, scale dots and lit
// switches checked where the layout puts them; the megaphone, pitch-shift, robot and voice-disguise plates
// the same way: their power switches clicked and the robot's knob dragged through the X server, the lit
// lamps and the chosen robot type checked on the screen.
#include "EffectPlateTesting.h"
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/processing/plates/EchoLookAndFeel.h>
#include <ui/processing/plates/EffectRotary.h>

#include <support/PrivateXServer.h>

#include <algorithm>
#include <array>
#include <cmath>

// It drags through the X server and moves the pointer: on a display of its own.
MIXORA_OWN_X_SERVER ("EffectPlatesWindow");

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

/** The four voice plates one above the other, each as big as the pop-over shows one. */
struct VoicePlateStack : juce::Component
{
    static constexpr int plateWidth = 743, plateHeight = 245;

    VoicePlateStack()
    {
        for (auto* plate : plates())
            addAndMakeVisible (plate);
        setSize (plateWidth, 4 * plateHeight);
    }

    std::array<juce::Component*, 4> plates() { return { &megaPhone, &pitchShift, &robot, &voiceDisguise }; }

    void resized() override
    {
        int y = 0;
        for (auto* plate : plates())
        {
            plate->setBounds (0, y, plateWidth, plateHeight);
            y += plateHeight;
        }
    }

    MegaPhonePlate megaPhone;
    PitchShiftPlate pitchShift;
    RobotPlate robot;
    VoiceDisguisePlate voiceDisguise;
};

/** A click of the left button at p on the screen through the X server. */
bool clickOnScreen (juce::Point<int> p)
{
    return ! xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y), "click", "1" }).isEmpty();
}

/** The window's pixel at p, a point of component c inside it. */
juce::uint32 pixelOf (const juce::Image& screen, juce::Component& window, juce::Component& c, juce::Point<int> p)
{
    const auto at = window.getLocalPoint (&c, p);
    return pixel (screen, at.x, at.y);
}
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

TEST (EffectPlatesWindow, VoicePlatesSwitchesAndTheRobotKnobThroughTheXServer)
{
    if (! uitest::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    uitest::ViewRig rig;
    auto& pad = rig.getEngine().getSmartPads().getPad (5);

    VoicePlateStack plates;
    uitest::VoicePlatesBinding binding (pad, plates.megaPhone, plates.pitchShift, plates.robot, plates.voiceDisguise);
    uitest::ViewRig::TestWindow window (plates, { 20, 10 });
    ASSERT_TRUE (window.waitUntilShown());

    // Each switch clicked where it is drawn; its plate's `on` flips each time (the pad keeps pitch
    // shift, robot and disguise exclusive, so the last of those three stays on).
    auto& megaPhoneButton = uitest::plateChild<MegaPhonePlate::PowerButton> (plates.megaPhone);
    auto& pitchSwitch = uitest::plateChild<PitchShiftPlate::PowerSwitch> (plates.pitchShift);
    auto& lever = uitest::plateChild<RobotPlate::PowerSwitch> (plates.robot);
    auto& rocker = uitest::plateChild<VoiceDisguisePlate::PowerSwitch> (plates.voiceDisguise);
    const struct
    {
        const char* label;
        juce::Component& target;
        juce::Point<int> at;
        LocalProperty<bool>& on;
    } clicks[] = {
        { "pitch shift", pitchSwitch, pitchSwitch.getTrack().getCentre().toInt(), plates.pitchShift.on },
        { "pitch shift again", pitchSwitch, pitchSwitch.getTrack().getCentre().toInt(), plates.pitchShift.on },
        { "robot", lever, lever.getLocalBounds().getCentre(), plates.robot.on },
        { "megaphone", megaPhoneButton, megaPhoneButton.getFace().getCentre(), plates.megaPhone.on },
        { "robot again", lever, lever.getLocalBounds().getCentre(), plates.robot.on },
        { "voice disguise", rocker, rocker.getBody().getCentre().toInt(), plates.voiceDisguise.on },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.label);
        const auto before = c.on.get();
        ASSERT_TRUE (clickOnScreen (c.target.localPointToGlobal (c.at)));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return c.on.get() != before; }, 5000));
    }
    EXPECT_TRUE (plates.megaPhone.on.get() && plates.voiceDisguise.on.get());
    EXPECT_FALSE (plates.pitchShift.on.get() || plates.robot.on.get());
    EXPECT_TRUE (pad.distortion.enabled.get() && pad.voiceDisguise.enabled.get());

    // The robot knob dragged up from type 1 to type 2, down to type 0 and up again: it stops only at
    // the three types, each stop written once, and the pad gets the last.
    auto& knob = dynamic_cast<EffectRotary&> (plateKnob (plates.robot, "typeKnob"));
    ASSERT_EQ (knob.getValue(), 1.0);
    uitest::WriteCount writes (plates.robot.mix);
    const auto press = knob.localPointToGlobal (knob.getLocalBounds().getCentre());
    ASSERT_FALSE (xdotool ({ "mousemove", juce::String (press.x), juce::String (press.y), "mousedown", "1" }).isEmpty());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return knob.isMouseButtonDown(); }, 5000));
    for (auto [rise, type] : { std::pair (100, 2), std::pair (-150, 0), std::pair (100, 2) })
    {
        SCOPED_TRACE ("to type " + juce::String (type));
        EXPECT_FALSE (xdotool ({ "mousemove", juce::String (press.x), juce::String (press.y - rise) }).isEmpty());
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return plates.robot.mix.get() == (float) type / 3.0f; }, 5000));
    }
    EXPECT_FALSE (xdotool ({ "mouseup", "1" }).isEmpty());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! knob.isMouseButtonDown(); }, 5000));
    EXPECT_EQ (knob.getValue(), 2.0);
    EXPECT_EQ (pad.robot.mix.get(), 2.0f / 3.0f);
    ASSERT_GE (writes.count(), 3);
    for (size_t i = 0; i < writes.values.size(); ++i)
    {
        const auto v = writes.values[i];
        EXPECT_TRUE (v == 0.0f || v == 1.0f / 3.0f || v == 2.0f / 3.0f) << "write " << i << ": " << v;
        if (i > 0)
        {
            EXPECT_NE (v, writes.values[i - 1]) << "write " << i << " repeats its stop";
        }
    }
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return pointerOnScreen() == press; }, 5000))
        << pointerOnScreen().toString() << " after a press at " << press.toString();

    xdotool ({ "mousemove", "1500", "990" });
    testsupport::runMessageLoopFor (200);
    if (auto* peer = window.getWindowPeer())
        peer->performAnyPendingRepaintsNow();
    testsupport::runMessageLoopFor (100);

    const auto screen = window.captureScreen ("VoicePlatesWindow-AfterClicks");
    ASSERT_TRUE (screen.isValid());
    ASSERT_EQ (screen.getHeight(), plates.getHeight());

    // The megaphone's lamp lit.
    EXPECT_EQ (pixelOf (screen, plates, megaPhoneButton, megaPhoneButton.getLamp().getCentre()), 0xfffff0f0u);

    // The disguise's upper lamp pale and green, the lower one dark.
    const auto upper = juce::Colour (pixelOf (screen, plates, rocker, rocker.getUpperLamp().getCentre().toInt()));
    const auto lower = juce::Colour (pixelOf (screen, plates, rocker, rocker.getLowerLamp().getCentre().toInt()));
    EXPECT_GE (std::min ({ upper.getRed(), upper.getGreen(), upper.getBlue() }), 0xc0) << upper.toString();
    EXPECT_GT (upper.getGreen(), upper.getRed()) << upper.toString();
    EXPECT_LT (lower.getBrightness(), 0.35f) << lower.toString();

    // Type 2 amber, types 0 and 1 black.
    for (int type = 0; type < 3; ++type)
    {
        auto& button = uitest::robotTypeButton (plates.robot, type);
        const auto p = uitest::robotTypePixel (button, type);
        EXPECT_EQ (pixelOf (screen, plates, plates.robot, p), type == 2 ? RobotTypeButton::lit : RobotTypeButton::unlit) << "type " << type;
    }
}
