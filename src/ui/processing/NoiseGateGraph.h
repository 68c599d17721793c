#pragma once

#include <sync/PiecewiseLinearMap.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>

/** The noise-gate page's graph: the input level's last five seconds scrolling from right to left,
    coloured where the gate is open and white where it is closed, under dashed lines at the
    threshold and at the hysteresis level below it (where an open gate closes). Idle until `active`
    becomes true; while active its timer samples `level` once per 3 px of width. A graph activated
    before it has a width of 3 px starts at the first resize that gives it one. */
class NoiseGateGraph : public juce::Component,
                       public juce::Timer
{
public:
    explicit NoiseGateGraph (juce::Colour curveColour);
    ~NoiseGateGraph() override;

    LocalProperty<bool> active { false };
    LocalProperty<float> threshold { 0.0f };    // dB; moves the lines while active
    LocalProperty<float> hysteresis { 0.0f };   // 0..1: 30 dB below the threshold at 1
    LocalProperty<float> level { 0.0f };        // linear gain, read by the timer

    const juce::Colour curveColour;

    struct Point
    {
        float y;
        bool open;
    };

    /** The level history, oldest first, one point per 3 px. */
    const std::list<Point>& getHistory() const noexcept { return history; }
    float getThresholdY() const noexcept { return thresholdY; }
    float getHysteresisY() const noexcept { return hysteresisY; }

    /** One step of the history: the oldest point out, the present level in. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setActive (bool shouldBeActive);
    void updateLines();

    float thresholdY = 0.0f;
    float hysteresisY = 0.0f;
    bool lastOpen = false;
    std::list<Point> history;
    PiecewiseLinearMap dbScale;
    sigslot::scoped_connection activeConnection;
    sigslot::scoped_connection thresholdConnection, hysteresisConnection;   // only while active

    JUCE_DECLARE_NON_COPYABLE (NoiseGateGraph)
};
