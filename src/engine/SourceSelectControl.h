#pragma once

#include "DezipperControl.h"

#include <atomic>

/** A two-way source switch that crossfades between its two inputs. The message thread sets
    activeInput; select runs on the audio thread. */
class SourceSelectControl
{
public:
    enum ActiveInput : std::int32_t
    {
        firstInput = 0,
        secondInput = 1
    };

    /** switchSeconds: the crossfade comes within 0.1 % of its end after about this long. */
    SourceSelectControl (LocalProperty<double>& sampleRate, double switchSeconds);

    /** Writes output for its sample count from first, second or a crossfade of both. output may be
        one of the inputs. */
    void select (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second,
                 juce::AudioBuffer<float>& output) noexcept;

    LocalProperty<ActiveInput> activeInput { firstInput };
    DezipperControl ramp;   // gain of the first input: 1 passes it, 0 passes the second
    /** 0 first input, 1 second input, 2 crossfading: the message thread exchanges in 2, the audio
        thread moves it from 2 by compare-and-swap. */
    std::atomic<std::int32_t> switchState { 0 };

    static constexpr std::int32_t crossfading = 2;

private:
    sigslot::scoped_connection activeConnection;

    JUCE_DECLARE_NON_COPYABLE (SourceSelectControl)
};
