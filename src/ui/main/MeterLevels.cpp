/*
 * Reads a channel's meter cells and passes them to a MeterComponent. The constructors keep the
 * pointer and the count in step, so a null pointer or a zero count gives an empty readout.
 */
#include "MeterLevels.h"

#include "MeterComponent.h"

MeterLevels::MeterLevels (const std::array<PeakMeterCell, 2>* pair) noexcept
    : cells (pair != nullptr ? pair->data() : nullptr), count (pair != nullptr ? pair->size() : 0)
{
}

MeterLevels::MeterLevels (const PeakMeterCell* first, std::size_t n) noexcept
    : cells (n > 0 ? first : nullptr), count (first != nullptr ? n : 0)
{
}

MeterLevels::Pair MeterLevels::get (std::size_t index) const noexcept
{
    // No range check: index must be below size(), which applyTo() tests first. The two loads are
    // separate, so hold and level may come from different audio updates.
    const auto& cell = cells[index];
    return { cell.slowPeak.load (std::memory_order_relaxed), cell.fastPeak.load (std::memory_order_relaxed) };
}

void MeterLevels::applyTo (MeterComponent& meter, bool stereo) const
{
    if (stereo && count == 2)
    {
        const auto left = get (0), right = get (1);
        meter.setLevels (left.level, right.level);
        meter.setPeaks (left.hold, right.hold);
    }
    else if (! stereo && count >= 1)
    {
        const auto first = get (0);
        // Silence is the lowest level, so this 0 cannot outweigh the first value under
        // monoShowsMax.
        meter.setLevels (first.level, 0.0f);
        meter.setPeaks (first.hold, 0.0f);
    }
}
