/*
 * Copies one setting after another, so a handler that runs midway can still see old values in
 * later members.
 */
#include "GateSettings.h"

void GateSettings::assign (const GateSettings& other)
{
    on.set (other.on.value);
    threshold.set (other.threshold.value);
    attack.set (other.attack.value);
    hold.set (other.hold.value);
    release.set (other.release.value);
    range.set (other.range.value);
    hysteresis.set (other.hysteresis.value);
}
