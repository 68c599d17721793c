/*
 * Looks up factory values by product id in constant tables and writes them into the observable
 * processing records. Each apply function has rowFor choose a row, copies the stored record,
 * overwrites the fields named in that record's field list, and hands the copy to set in one step.
 * The same field lists shape the row types, so table values are positional: reordering a list in a
 * record's header moves the meaning of the numbers here, and swapped floats still compile.
 */
#include "OstrelFxDefaults.h"

#include <vector>
#include <optional>

namespace OstrelFxDefaults
{
namespace
{
using Ids = std::vector<std::uint16_t>;

// An empty list matches nothing.
bool oneOf (std::uint16_t productId, const Ids& ids)
{
    for (auto id : ids)
        if (id == productId)
            return true;
    return false;
}

// Each row type holds its record's fields in the record's own list order, so the rows below read
// in that order and applying a row walks the same list.
#define MIXORA_ROW_MEMBER(member, ...) decltype (Record::member) member;

// The alias must be called Record, because MIXORA_ROW_MEMBER takes each field's type from
// Record::member.
struct FirstSet
{
    using Record = CompressorParams;
    MIXORA_COMPRESSOR_FIRST_SET_FIELDS (MIXORA_ROW_MEMBER)
};

struct SecondSet
{
    using Record = CompressorParams;
    MIXORA_COMPRESSOR_SECOND_SET_FIELDS (MIXORA_ROW_MEMBER)
};

// Rows hold vectors, so the tables are built during static initialisation; a static initialiser in
// another source file could run before them.
struct CompressorRow
{
    Ids products;
    // nullopt means the product has no factory values for that generation, and applying then
    // leaves the record's fields alone.
    std::optional<FirstSet> first;
    std::optional<SecondSet> second;
};

// The last row stands for every other product.
const CompressorRow compressorRows[] = {
    { { 26, 27 }, FirstSet { -20, 3.0f, 0.7f, 0.21f, 0.21f, 2.0f, false }, std::nullopt },
    { { 28, 29 }, FirstSet { -20, 3.0f, 0.7f, 0.21f, 0.21f, 2.0f, false }, SecondSet { -20, 3.0f, 0.7f, 21, 2.0f } },
    { { 35 }, FirstSet { -18, 3.0f, 0.7f, 0.21f, 0.21f, 2.0f, false }, std::nullopt },
    { { 51, 52, 53, 54 }, std::nullopt, SecondSet { -25, 2.0f, 0.7f, 21, 3.0f } },
    { { 58, 59, 62, 63 }, std::nullopt, SecondSet { -24, 3.0f, 0.7f, 21, 3.0f } },
    { { 60, 61, 76, 77, 84 }, std::nullopt, SecondSet { -25, 2.0f, 0.7f, 21, 2.0f } },
    { { 74, 75 }, FirstSet { -25, 2.0f, 0.7f, 0.21f, 0.21f, 2.0f, false }, SecondSet { -25, 2.0f, 0.7f, 21, 2.0f } },
    { {}, FirstSet { -18, 3.0f, 0.3f, 0.2f, 0.2f, 2.0f, false }, SecondSet { -20, 3.0f, 0.7f, 21, 2.0f } },
};

struct GateRow
{
    using Record = NoiseGateParams;
    Ids products;
    MIXORA_NOISE_GATE_FIELDS (MIXORA_ROW_MEMBER)
};

// Hold and release are in seconds and range is negative: in the first row 0.1 is 100 ms and -25 is
// 25 on the console.
const GateRow gateRows[] = {
    { { 26, 27 }, -45, 6.0f, 0.1f, 0.4f, -25, 0.2f },
    { { 28, 29 }, -42, 6.0f, 0.1f, 0.4f, -9, 0.2f },
    { { 35 }, -42, 6.0f, 0.1f, 0.4f, -25, 0.2f },
    { { 51, 52, 53, 54, 58, 59, 62, 63 }, -40, 30.0f, 0.05f, 0.2f, -9, 0.2f },
    { { 60, 61, 76, 77, 84 }, -38, 30.0f, 0.05f, 0.2f, -9, 0.2f },
    { { 74, 75 }, -38, 0.3f, 0.05f, 0.2f, -9, 0.2f },
    { {}, -42, 0.8f, 0.08f, 0.21f, -9, 0.5f },
};

struct ExciterRow
{
    using Record = VeylaExciterParams;
    Ids products;
    MIXORA_VEYLA_EXCITER_FIELDS (MIXORA_ROW_MEMBER)
};

struct DunmorRow
{
    using Record = DunmorParams;
    Ids products;
    MIXORA_DUNMOR_FIELDS (MIXORA_ROW_MEMBER)
};

#undef MIXORA_ROW_MEMBER

const ExciterRow exciterRows[] = {
    { { 26, 27, 28, 29 }, 59, 3705, 200 },
    { { 35 }, 59, 3360, 200 },
    { { 51, 52, 53, 54, 58, 59, 62, 63 }, 85, 3500, 200 },
    { { 60, 61, 76, 77, 84 }, 66.6f, 3500, 200 },
    { { 74, 75 }, 70, 3500, 200 },
    { {}, 49, 3516, 200 },
};

const DunmorRow dunmorRows[] = {
    { { 26, 27, 28, 29, 35 }, 59, 158, 110 },
    { { 51, 52, 53, 54, 58, 59, 62, 63 }, 80, 90, 110 },
    { { 60, 61, 76, 77, 84 }, 63, 90, 110 },
    { { 74, 75 }, 65, 90, 110 },
    { {}, 62, 131, 220 },
};

// The loop stops before the last row, which is the fallback, so new products go above it. With the
// eight compressor rows, id 35 returns index 2 and an unlisted id such as 99 returns index 7.
template <typename Row, size_t N>
const Row& rowFor (const Row (&rows)[N], std::uint16_t productId)
{
    for (size_t i = 0; i + 1 < N; ++i)
        if (oneOf (productId, rows[i].products))
            return rows[i];
    return rows[N - 1];
}
} // namespace

// Copies one field of a row (row) into the record (p).
#define MIXORA_COPY_ROW_FIELD(member, ...) p.member = row.member;

void applyCompressorDefaults (LocalProperty<CompressorParams>& compressor, std::uint16_t productId)
{
    const auto& rows = rowFor (compressorRows, productId);
    auto p = compressor.value;

    // The record's own generation picks the set: product 26 at generation 2 copies nothing, while
    // product 28 takes -20, 3, 0.7, 21 and 2.
    if (p.generation == 1 && rows.first)
    {
        const auto& row = *rows.first;
        MIXORA_COMPRESSOR_FIRST_SET_FIELDS (MIXORA_COPY_ROW_FIELD)
    }
    else if (p.generation == 2 && rows.second)
    {
        const auto& row = *rows.second;
        MIXORA_COMPRESSOR_SECOND_SET_FIELDS (MIXORA_COPY_ROW_FIELD)
    }

    compressor.set (p);
}

void applyNoiseGateDefaults (LocalProperty<NoiseGateParams>& noiseGate, std::uint16_t productId)
{
    const auto& row = rowFor (gateRows, productId);
    // A copy is needed because set compares with the stored value; editing that in place would
    // hide the change.
    auto p = noiseGate.value;
    MIXORA_NOISE_GATE_FIELDS (MIXORA_COPY_ROW_FIELD)
    noiseGate.set (p);
}

void applyVeylaExciterDefaults (LocalProperty<VeylaExciterParams>& exciter, std::uint16_t productId)
{
    const auto& row = rowFor (exciterRows, productId);
    auto p = exciter.value;
    // The full list is used, as the console list would leave auxByte at its old value.
    MIXORA_VEYLA_EXCITER_FIELDS (MIXORA_COPY_ROW_FIELD)
    exciter.set (p);
}

void applyDunmorDefaults (LocalProperty<DunmorParams>& dunmor, std::uint16_t productId)
{
    const auto& row = rowFor (dunmorRows, productId);
    auto p = dunmor.value;
    MIXORA_DUNMOR_FIELDS (MIXORA_COPY_ROW_FIELD)
    dunmor.set (p);
}

#undef MIXORA_COPY_ROW_FIELD
} // namespace OstrelFxDefaults
