#pragma once

#include <array>
#include <cstdint>

/** One of the seven constant tables of 256 device words through which the second generation of the
    on-device processing carries a value: the word at an index is what the device wants for index / 255
    across the field's range.

    Only some rows of each table are the device's own: the first rows, [127], [128], [254] and [255]
    (and, for the second tune table, entries 0 to 56). Every other row is interpolated between its two
    neighbouring known rows, entry k = w[i] + (w[j] - w[i]) * (k - i) / (j - i) in 64-bit integers,
    truncated toward zero; those rows are ours, not the device's, and keep each table's order.

    Decoding searches the first 255 entries only (the first tune table's last entry is lower than the
    one before it), so a word above every entry of a rising table gives 255. */
class OstrelFxCodecTable
{
public:
    enum class Order
    {
        rising,  // index = number of leading entries smaller than the word
        falling  // index = number of leading entries greater than the word
    };

    static constexpr int size = 256;
    using Words = std::array<std::int32_t, size>;

    constexpr OstrelFxCodecTable (const char* tableName, Order tableOrder, const Words& tableWords) noexcept
        : name (tableName), order (tableOrder), words (tableWords)
    {
    }

    /** The word at index (only its low 8 bits count). */
    constexpr std::int32_t wordAt (int index) const noexcept { return words[static_cast<std::size_t> (index & 0xFF)]; }

    /** The index that a device word stands for, 0..255, by the table's order. */
    int indexOf (std::int32_t word) const noexcept;

    const char* getName() const noexcept { return name; }
    Order getOrder() const noexcept { return order; }

    static const OstrelFxCodecTable& threshold(); // compressor threshold, second generation
    static const OstrelFxCodecTable& attack();    // compressor attack, second generation
    static const OstrelFxCodecTable& release();   // compressor release, second generation
    static const OstrelFxCodecTable& gain();      // compressor make-up gain, second generation
    static const OstrelFxCodecTable& drive();     // exciter harmonics and bass-enhancer drive, extended fields
    static const OstrelFxCodecTable& tuneA();     // exciter tune, first word of the extended field
    static const OstrelFxCodecTable& tuneB();     // exciter tune, second word of the extended field

    /** The seven tables, in the order above. */
    static const std::array<const OstrelFxCodecTable*, 7>& all();

private:
    const char* name;
    Order order;
    Words words;
};
