#pragma once

// What the effect plates' tests share: their controls found by component ID, the binding to a pad's
// blocks as the effects pop-over makes it, and counts of the plates' parameter writes.

#include <ui/processing/plates/EchoPlate.h>
#include <ui/processing/plates/ReverbPlate.h>

#include <session/SmartPad.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <functional>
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
