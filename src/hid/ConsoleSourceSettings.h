#pragma once

#include <sync/Property_Base.h>

/** The application's side of one console input: its mix level and link, and its analogue and digital
    input settings. Plain observables; the source tree bridges keep them equal with the console. */
struct ConsoleSourceSettings
{
    template <typename T>
    using Value = LocalProperty<T>;

    Value<float> level { 0.0f };
    Value<bool> mixLink { false };
    Value<bool> power { false };           // phantom power
    Value<bool> phaseFlip { false };
    Value<int> digitalGain { 0 };
    Value<int> instrumentGain { 0 };
    Value<int> microphoneGain { 0 };
    Value<int> microphoneType { 0 };       // -1 .. 12
    Value<int> usbHostOnUsb2 { 65535 };    // only the source hosted on the second USB port uses it
};
