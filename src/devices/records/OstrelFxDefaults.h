#pragma once

#include "OstrelFxSettings.h"

#include <cstdint>

/** Factory settings of each processing block per product. Each replaces the block's factory fields
    (keeping `enabled`, and for the compressor the generation and the set not in force) and stores the
    result through the observable's setter, so it notifies only when something changed. */
namespace OstrelFxDefaults
{
void applyCompressorDefaults (LocalProperty<CompressorParams>& compressor, std::uint16_t productId);
void applyNoiseGateDefaults (LocalProperty<NoiseGateParams>& noiseGate, std::uint16_t productId);
void applyVeylaExciterDefaults (LocalProperty<VeylaExciterParams>& exciter, std::uint16_t productId);
void applyDunmorDefaults (LocalProperty<DunmorParams>& dunmor, std::uint16_t productId);
} // namespace OstrelFxDefaults
