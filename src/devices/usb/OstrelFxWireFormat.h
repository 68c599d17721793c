#pragma once

#include <devices/records/CompressorParams.h>
#include <devices/records/DunmorParams.h>
#include <devices/records/NoiseGateParams.h>
#include <devices/records/VeylaExciterParams.h>

#include <array>
#include <cstdint>

/** The device words of the four on-device processing blocks: each field of the records converted to
    the bytes that the processing exchange carries, and back. Every product and firmware is covered by
    three choices that the processing block makes: whole-block images or single fields, the gate's
    word form (1.31 with single fields, 16.16 with block images), and one-byte (compact) or word-led
    (extended) exciter and bass-enhancer values.

    Packets are the 28-byte request and reply payloads (after the report id). A set-field request
    carries the field's value bytes from byte 3, a set-block request the block image from byte 2; a
    field reply carries the value bytes from byte 2, a block reply the image from byte 2. Encoders
    write only the bytes of their field or image and leave every other byte as it was.

    Values outside the panels' ranges never read outside a table: a byte or table index is the low 8
    bits of the truncated product, and a value that is not a finite number gives byte 0. Fixed-point
    words of a value beyond the 32-bit range saturate. Decoding accepts any reply bytes. */
namespace OstrelFxWireFormat
{
using Packet = std::array<std::uint8_t, 28>;

/** Where a set-field request's value bytes start. */
inline constexpr int requestValueOffset = 3;
/** Where a field reply's value bytes, and every block image, start. */
inline constexpr int replyValueOffset = 2;

/** The gate's 32-bit word form. */
enum class GateWords
{
    q31,      // 1.31: single-field access
    fixed16_16 // 16.16: block images
};

/** The exciter's and bass enhancer's field values. */
enum class EnhancerFields
{
    compact, // one byte per value
    extended // table words before the byte
};

// ---- number forms
/** value x 65536, truncated toward zero; saturates outside the 32-bit range; NaN gives 0. */
std::int32_t to16_16 (double value) noexcept;
double from16_16 (std::int32_t word) noexcept;
/** value x 2^31, truncated toward zero; 1 or more gives 0x7FFFFFFF, -1 or less 0x80000000; NaN gives 0. */
std::int32_t toQ31 (double value) noexcept;
double fromQ31 (std::int32_t word) noexcept;
/** The low 8 bits of the truncated value; 0 for a value that is not a finite number. */
std::uint8_t toByte (double scaled) noexcept;
/** The codec-table index of a value normalised to 0..1 across its field's range: toByte (n x 255). */
int lookupIndex (double normalised) noexcept;
/** 10^(dB / 20). */
double dbToGain (double db) noexcept;
/** 20 log10 (gain); a gain below 0.00001 reads as -100 dB. */
double gainToDb (double gain) noexcept;
/** The gate's attack coefficient of a time in ms, computed in double and kept as a float. */
float gateAttackCoefficient (double attackMs) noexcept;
/** The time in ms of a gate attack coefficient (the inverse of gateAttackCoefficient). */
double gateAttackMs (double coefficient) noexcept;
/** The gate hysteresis 0..1 from its gain: the gain in dB held within -8..-1, h = (dB + 1) / -7. */
double hysteresisFromGain (double gain) noexcept;

// ---- single fields
/** Fields of the compressor set of a generation: 8 for the first, 6 for the second, 0 otherwise. */
int compressorFieldCount (int generation) noexcept;
inline constexpr int noiseGateFieldCount = 7;
/** The exciter's written fields; a fourth, auxByte, is only read. */
inline constexpr int exciterFieldCount = 3;
inline constexpr int exciterReadFieldCount = 4;
inline constexpr int dunmorFieldCount = 3;

/** Each encoder places the field's value bytes in a set-field request from byte 3 and returns how
    many it placed; 0 (nothing placed) for a field that has no value to write. The compressor's field
    list is the one of the record's generation. */
int encodeCompressorField (const CompressorParams& params, int field, Packet& request) noexcept;
int encodeNoiseGateField (const NoiseGateParams& params, int field, GateWords form, Packet& request) noexcept;
int encodeExciterField (const VeylaExciterParams& params, int field, EnhancerFields form, Packet& request) noexcept;
int encodeDunmorField (const DunmorParams& params, int field, EnhancerFields form, Packet& request) noexcept;

/** Each decoder sets one field of the record from a field reply; false for a field index outside the
    list (the record is then unchanged). */
bool decodeCompressorField (CompressorParams& params, int field, const Packet& reply) noexcept;
bool decodeNoiseGateField (NoiseGateParams& params, int field, GateWords form, const Packet& reply) noexcept;
bool decodeExciterField (VeylaExciterParams& params, int field, EnhancerFields form, const Packet& reply) noexcept;
bool decodeDunmorField (DunmorParams& params, int field, EnhancerFields form, const Packet& reply) noexcept;

/** Whether one field of two records differs (a NaN always differs); what decides whether a
    single-field write sends it. */
bool compressorFieldDiffers (const CompressorParams& a, const CompressorParams& b, int field) noexcept;
bool noiseGateFieldDiffers (const NoiseGateParams& a, const NoiseGateParams& b, int field) noexcept;
bool exciterFieldDiffers (const VeylaExciterParams& a, const VeylaExciterParams& b, int field) noexcept;
bool dunmorFieldDiffers (const DunmorParams& a, const DunmorParams& b, int field) noexcept;

// ---- block images
/** Places the first-generation image (enabled, six 16.16 words, v1Flag: 26 bytes) from byte 2;
    false, nothing placed, for any other generation: only the first has an image to write. */
bool encodeCompressorBlock (const CompressorParams& params, Packet& request) noexcept;
/** Takes a block reply apart by the record's generation (1: the written image, ratio, attack and
    second time converted back from their coefficients; 2: enabled and five 16.16 words as they are);
    other generations take nothing. */
void decodeCompressorBlock (CompressorParams& params, const Packet& reply) noexcept;
/** enabled and six 16.16 words (25 bytes). A hold or release of about 1.37 s or more is the word 0
    in 16.16 and reads back as 0 s: that is the device's own format. */
void encodeNoiseGateBlock (const NoiseGateParams& params, Packet& request) noexcept;
void decodeNoiseGateBlock (NoiseGateParams& params, const Packet& reply) noexcept;
/** enabled, harmonics byte, tune byte, auxByte as a byte. */
void encodeExciterBlock (const VeylaExciterParams& params, Packet& request) noexcept;
void decodeExciterBlock (VeylaExciterParams& params, const Packet& reply) noexcept;
/** enabled, drive byte, tune byte, auxByte as a byte; a reply holds the first three only, and
    auxByte reads as 0. */
void encodeDunmorBlock (const DunmorParams& params, Packet& request) noexcept;
void decodeDunmorBlock (DunmorParams& params, const Packet& reply) noexcept;
} // namespace OstrelFxWireFormat
