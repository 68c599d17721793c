#pragma once

#include "CompressorParams.h"
#include "DunmorParams.h"
#include "NoiseGateParams.h"
#include "VeylaExciterParams.h"

/** The settings of one processed input's on-device processing chain, as device objects and device state
    records carry them. */
struct OstrelFxSettings
{
    LocalProperty<CompressorParams> compressor;
    LocalProperty<NoiseGateParams> noiseGate;
    LocalProperty<VeylaExciterParams> veylaExciter;
    LocalProperty<DunmorParams> dunmor;
    sigslot::signal_base<sigslot::detail::null_mutex> reset; // a device that knows a reset command connects it
    sigslot::scoped_connection connection;                   // for the owner's use; dropped first
};
