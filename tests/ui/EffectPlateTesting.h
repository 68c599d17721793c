#pragma once

// What the effect plates' tests share: their controls found by component ID, the binding to a pad's
// blocks as the effects pop-over makes it, the robot's type buttons and where they draw their pictures,
// and counts of the plates' parameter writes.

#include <ui/processing/plates/EchoPlate.h>
#include <ui/processing/plates/MegaPhonePlate.h>
#include <ui/processing/plates/PitchShiftPlate.h>
#include <ui/processing/plates/ReverbPlate.h>
#include <ui/processing/plates/RobotPlate.h>
#include <ui/processing/plates/VoiceDisguisePlate.h>

#include <session/SmartPad.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace uitest
{
/** The plate's knob of that component ID (its member's name). */
inline juce::Slider& plateKnob (juce::Component& plate, const char* id)
{
    auto* knob = dynamic_cast<juce::Slider*> (plate.findChildWithID (id));
    if (knob == nullptr)
        throw std::runtime_error (std::string ("no knob ") + id);
    return *knob;
}

/** The first child of plate of class T. */
template <typename T>
T& plateChild (juce::Component& plate)
{
    for (auto* c : plate.getChildren())
        if (auto* t = dynamic_cast<T*> (c))
            return *t;
    throw std::runtime_error ("no such child");
}

/** Calls f (pad member, plate member) in the order the pop-over binds them. */
template <typename F>
void forEachEchoPair (PadEchoParams& pad, EchoSettings& plate, F&& f)
{
    f (pad.enabled, plate.on);
    f (pad.lowCut, plate.lowCut);
    f (pad.highCut, plate.highCut);
    f (pad.delay, plate.delay);
    f (pad.mix, plate.mix);
    f (pad.decay, plate.decay);
}

template <typename F>
void forEachReverbPair (PadReverbParams& pad, ReverbSettings& plate, F&& f)
{
    f (pad.enabled, plate.on);
    f (pad.mix, plate.mix);
    f (pad.lowCut, plate.lowCut);
    f (pad.highCut, plate.highCut);
    f (pad.model, plate.model);
}

/** Both plates bound both ways to a pad's blocks, pad first, member by member, as the effects
    pop-over binds them; unbound when this goes or on unbind. */
class PadBinding
{
public:
    PadBinding (SmartPad& padToBind, EchoPlate& echoPlate, ReverbPlate& reverbPlate)
        : pad (&padToBind), echo (echoPlate), reverb (reverbPlate)
    {
        forEachEchoPair (pad->echo, echo.settings, [] (auto& a, auto& b) { bindBothWays (a, b); });
        forEachReverbPair (pad->reverb, reverb.settings, [] (auto& a, auto& b) { bindBothWays (a, b); });
    }

    ~PadBinding() { unbind(); }

    void unbind()
    {
        if (pad == nullptr)
            return;
        forEachEchoPair (pad->echo, echo.settings, [] (auto& a, auto& b) { unbindBothWays (a, b); });
        forEachReverbPair (pad->reverb, reverb.settings, [] (auto& a, auto& b) { unbindBothWays (a, b); });
        pad = nullptr;
    }

private:
    SmartPad* pad;
    EchoPlate& echo;
    ReverbPlate& reverb;
};

/** The four voice plates bound both ways to a pad's blocks, pad first, as the effects pop-over binds
    them (`on` then the plate's float); unbound when this goes. */
class VoicePlatesBinding
{
public:
    VoicePlatesBinding (SmartPad& padToBind, MegaPhonePlate& megaPhonePlate, PitchShiftPlate& pitchShiftPlate, RobotPlate& robotPlate,
                        VoiceDisguisePlate& voiceDisguisePlate)
        : pad (padToBind), megaPhone (megaPhonePlate), pitchShift (pitchShiftPlate), robot (robotPlate), voiceDisguise (voiceDisguisePlate)
    {
        forEachPair ([] (auto& a, auto& b) { bindBothWays (a, b); });
    }

    ~VoicePlatesBinding()
    {
        forEachPair ([] (auto& a, auto& b) { unbindBothWays (a, b); });
    }

private:
    template <typename F>
    void forEachPair (F&& f)
    {
        f (pad.voiceDisguise.enabled, voiceDisguise.on);
        f (pad.pitchShift.enabled, pitchShift.on);
        f (pad.pitchShift.semitones, pitchShift.semitones);
        f (pad.robot.enabled, robot.on);
        f (pad.robot.mix, robot.mix);
        f (pad.distortion.enabled, megaPhone.on);
        f (pad.distortion.intensity, megaPhone.intensity);
    }

    SmartPad& pad;
    MegaPhonePlate& megaPhone;
    PitchShiftPlate& pitchShift;
    RobotPlate& robot;
    VoiceDisguisePlate& voiceDisguise;

    JUCE_DECLARE_NON_COPYABLE (VoicePlatesBinding)
};

/** The robot plate's type button of type 0, 1 or 2. */
inline RobotPlate::RobotTypeButton& robotTypeButton (RobotPlate& plate, int type)
{
    return dynamic_cast<RobotPlate::RobotTypeButton&> (*plate.findChildWithID ("type" + juce::String (type)));
}

/** Where in its plate a type button draws the point p of its picture's view box; by default a point
    inside the picture's solid part. */
inline juce::Point<int> robotTypePixel (RobotPlate::RobotTypeButton& button, int type, std::optional<juce::Point<float>> p = {})
{
    static const juce::Point<float> solidPoints[] = { { 35.0f, 42.0f }, { 54.5f, 60.0f }, { 46.5f, 68.0f } };
    static const juce::Rectangle<float> viewBoxes[] = { { 70.0f, 71.0f }, { 109.0f, 107.0f }, { 93.0f, 132.0f } };
    const auto toArea = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (viewBoxes[type], button.getIconArea().toFloat());
    return p.value_or (solidPoints[type]).transformedBy (toArea).toInt() + button.getPosition();
}

/** Counts the stores of one float parameter (its changed signal) from now on. */
class WriteCount
{
public:
    explicit WriteCount (LocalProperty<float>& p) : connection (p.changed.connect ([this] (float v) { values.push_back (v); })) {}

    int count() const { return (int) values.size(); }

    std::vector<float> values;

private:
    sigslot::scoped_connection connection;
};

/** Runs the message loop until nothing counted has changed for 300 ms; false when that has not
    happened within the watchdog's 10 s (an exchange that never ends). */
inline bool runUntilIdle (const std::function<int()>& activity)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    auto last = activity();
    int quietRounds = 0;

    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        testsupport::runMessageLoopFor (20);
        const auto now = activity();
        quietRounds = now == last ? quietRounds + 1 : 0;
        last = now;
        if (quietRounds >= 15)
            return true;
    }

    return false;
}
} // namespace uitest
