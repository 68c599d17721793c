#pragma once

#include "CompressorParams.h"
#include "DunmorParams.h"
#include "NoiseGateParams.h"
#include "VeylaExciterParams.h"

/** The settings of one processed input's on-device processing chain, as device objects and device state
    records carry them. */
struct OstrelFxSettings
{
    Property_Base<sigslot::detail::null_mutex, CompressorParams> compressor;
    Property_Base<sigslot::detail::null_mutex, NoiseGateParams> noiseGate;
    Property_Base<sigslot::detail::null_mutex, VeylaExciterParams> veylaExciter;
    Property_Base<sigslot::detail::null_mutex, DunmorParams> dunmor;
    sigslot::signal_base<sigslot::detail::null_mutex> reset; // a device that knows a reset command connects it
    sigslot::scoped_connection connection;                   // for the owner's use; dropped first
};
