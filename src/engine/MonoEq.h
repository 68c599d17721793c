#pragma once

#include "EqBase.h"

/** A one-channel equaliser; it starts switching itself on. */
class MonoEq : public EqBase
{
public:
    MonoEq() : EqBase (1) { bypassed.set (false); }
};
