#pragma once

#include "BiquadCoefficients.h"

#include <sync/Property_Base.h>

/** One band of an equaliser: the designed coefficients and the record its sections use (the identity
    while the band or its equaliser is bypassed). Designers write `coefficients`; the sections read
    `active` once per block on the audio thread. */
struct EqBand
{
    explicit EqBand (LocalProperty<bool>* equaliserBypassed) : owner (equaliserBypassed) {}

    LocalProperty<bool>* owner;           // the equaliser's bandsBypassed
    LocalProperty<bool> bypassed { false }; // this band alone
    BiquadCoefficients coefficients;
    const BiquadCoefficients* active = &BiquadCoefficients::identity();
};
