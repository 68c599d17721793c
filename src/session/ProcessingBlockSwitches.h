#pragma once

#include <devices/records/CompressorParams.h>
#include <devices/records/DunmorParams.h>
#include <devices/records/VeylaExciterParams.h>
#include <sync/Property_Base.h>

/** Switches a channel's on-board processing block on or off: the present block with only its enabled
    flag changed, stored with the block's own compare-before-store, so a block that already has the
    requested flag emits nothing. The compressor compares its generation and the set in force with the
    flag; the two enhancers their flag and all three values (a NaN never compares equal). Message
    thread. */
void setCompressorBlockEnabled (LocalProperty<CompressorParams>& block, bool enabled);
void setEffectBlockEnabled (LocalProperty<VeylaExciterParams>& block, bool enabled);
void setEffectBlockEnabled (LocalProperty<DunmorParams>& block, bool enabled);
