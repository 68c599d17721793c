#pragma once

#include <devices/records/DepthSparklePunchInfo.h>
#include <devices/records/OstrelFxSettings.h>
#include <sync/Property_Base.h>

/** The application's side of one console channel's processing. Float members hold values in the
    units the user sees (dB, Hz, ms, ratio), except the pan members, which hold the console's 0..1
    value (0.5 is the centre). The channel tree bridge keeps them equal with the console. */
struct ConsoleChannelSettings
{
    template <typename T>
    using Value = LocalProperty<T>;

    struct HighPass
    {
        Value<bool> on { false };
        Value<bool> lowerOn { false };
        Value<bool> higherOn { false };
        Value<float> frequency { 70.0f };
        Value<float> slope { 12.0f };
    };

    struct Eq
    {
        Value<bool> on { false };
        Value<bool> lowOn { false };
        Value<float> lowFrequency { 100.0f };
        Value<float> lowGain { 0.0f };
        Value<float> lowQ { 0.3f };
        Value<bool> midOn { false };
        Value<float> midFrequency { 400.0f };
        Value<float> midGain { 0.0f };
        Value<float> midQ { 0.5f };
        Value<bool> highOn { false };
        Value<float> highFrequency { 10000.0f };
        Value<float> highGain { 0.0f };
        Value<float> highQ { 0.3f };
    };

    struct Deesser
    {
        Value<bool> on { false };
        Value<float> threshold { -20.0f };
        Value<float> ratio { 3.0f };
        Value<float> attack { 0.7f };
        Value<float> release { 210.0f };
        Value<float> gain { 0.0f };
        Value<float> frequency { 5000.0f };
    };

    struct Pan
    {
        Value<bool> on { false };
        Value<float> pan { 0.5f };     // the centre
        Value<float> left { 0.0f };
        Value<float> right { 1.0f };
    };

    DepthSparklePunchInfo enhancers;
    OstrelFxSettings processing;
    HighPass highPass;
    Eq eq;
    Deesser deesser;
    Pan pan;
};
