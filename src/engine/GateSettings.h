#pragma once

#include <sync/Property_Base.h>

/** The settings of a gate: the send chain's own gate and the mixer's ducker. Values only; the gate's
    relays follow them. Units: threshold dB, attack/hold/release ms, range 0..100, hysteresis 0..1. */
struct GateSettings
{
    LocalProperty<bool> on { false };
    LocalProperty<float> threshold { -45.0f };
    LocalProperty<float> attack { 30.0f };
    LocalProperty<float> hold { 50.0f };
    LocalProperty<float> release { 200.0f };
    LocalProperty<float> range { 9.0f };
    LocalProperty<float> hysteresis { 0.2f };

    /** Copies other member by member; only members that differ are announced. */
    void assign (const GateSettings& other);
};
