#pragma once

#include "DezipperControlBase.h"

/** The smoother the effect processors use: bypass ramps, the gate's range, the reverb's wet gain. */
class FxDezipperControl : public DezipperControlBase
{
public:
    using DezipperControlBase::DezipperControlBase;
};
