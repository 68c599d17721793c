/*
 * Redesigns band 0 and updates the bypass ramp for each nonzero sample rate.
 */
#include "StereoLowpass.h"

void StereoLowpass::setSampleRate (double r)
{
    if (r == 0.0)
        return;

    designLowPass ((float) r, 4000.0f, 0.7071f, band (0).coefficients);
    bypassRamp.setSampleRate (r);
}
