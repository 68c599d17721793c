#pragma once

#include "EqBase.h"

/** A two-channel equaliser; it starts switching itself on. */
class StereoEq : public EqBase
{
public:
    StereoEq() : EqBase (2) { bypassed.set (false); }
};
