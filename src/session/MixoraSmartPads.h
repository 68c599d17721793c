#pragma once

#include "SmartPads.h"

/** The application's smart pads, owned by the engine. */
class MixoraSmartPads : public SmartPads
{
public:
    MixoraSmartPads() = default;
};
