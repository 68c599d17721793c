#pragma once

#include "StereoEq.h"

/** A stereo equaliser that designs itself as a 4 kHz low-pass for every rate it is given. */
class StereoLowpass : public StereoEq
{
public:
    void setSampleRate (double r) override;
};
