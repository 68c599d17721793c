#pragma once

#include <sync/DeckSyncTypes.h>
#include <sync/Property_Base.h>

/** The parameter mode that the console's own screen shows for each equaliser band. */
struct EqParamModes
{
    using Mode = LocalProperty<DeckSyncTypes::EqParam::EQParamMode>;

    Mode high {};
    Mode mid {};
    Mode low {};
};
