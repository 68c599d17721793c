/*
 * Converts parameter records of a compressor, a noise gate, an exciter and a bass enhancer to and
 * from the bytes of request and reply packets. There are two routes: the field functions carry one
 * numbered value at a fixed value offset, and the block functions lay out a whole record from byte
 * 2 on. Both use the same number forms and unit formulas, so a value means the same on either
 * route. The FieldDiffers functions compare two records under the same field numbers. A compressor
 * record must have its generation set before it is encoded or decoded, because that selects the
 * layout.
 */
#include "OstrelFxWireFormat.h"

#include "OstrelFxCodecTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace OstrelFxWireFormat
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double q31Scale = 2147483648.0;
constexpr double fixedScale = 65536.0;

// Stores the least significant byte first: 0x00260000 becomes 00 00 26 00. The unsigned copy keeps
// the sign out of the shifts, and offset + 3 must lie inside the packet.
void putWord (Packet& packet, int offset, std::int32_t word) noexcept
{
    const auto u = static_cast<std::uint32_t> (word);
    for (int k = 0; k < 4; ++k)
        packet[static_cast<std::size_t> (offset + k)] = static_cast<std::uint8_t> (u >> (8 * k));
}

std::int32_t getWord (const Packet& packet, int offset) noexcept
{
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k)
        u |= static_cast<std::uint32_t> (packet[static_cast<std::size_t> (offset + k)]) << (8 * k);
    return static_cast<std::int32_t> (u);
}

void putByte (Packet& packet, int offset, std::uint8_t byte) noexcept { packet[static_cast<std::size_t> (offset)] = byte; }
std::uint8_t getByte (const Packet& packet, int offset) noexcept { return packet[static_cast<std::size_t> (offset)]; }

bool differs (float a, float b) noexcept { return ! (a == b); }

/** The float nearest to value whose encoding gives back index. A value rebuilt from a byte or table
    index (b / 255 x 100, say) can land, once stored as a float, a hair below the index's boundary, and
    the truncating encoder would then write the index below: a record read and written back unchanged
    (a whole-block write after a change of another field) would lower the device's value by one step
    each time. Moving by at most a few ulps keeps it within the field's resolution. */
template <typename Encode>
float keepingIndex (double value, int index, Encode encode) noexcept
{
    const auto rebuilt = static_cast<float> (value);
    if (encode (rebuilt) == index)
        return rebuilt;

    // Upward is tried first, which suits encoders that rise with the value. thresholdIndex falls
    // as the level rises, so there a lost step is regained going down. Each direction starts again
    // from the rebuilt value, and if none of the eight neighbours fits, that value is returned
    // unmoved.
    for (const float direction : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        auto nudged = rebuilt;
        for (int step = 0; step < 4; ++step)
        {
            nudged = std::nextafter (nudged, direction);
            if (encode (nudged) == index)
                return nudged;
        }
    }
    return rebuilt;
}

// ---- compressor, first generation: the six words of fields 1..6
std::int32_t firstGenerationWord (const CompressorParams& p, int field) noexcept
{
    switch (field)
    {
        case 1: return to16_16 (p.v1ThresholdDb);
        case 2: return to16_16 (1.0 - 1.0 / static_cast<double> (p.v1Ratio));
        // This equals 1 / (6 * ms), so 10 ms gives 1 / 60, word 1092, which reads back as about
        // 10.002 ms. An attack of 0 divides to infinity and is cut to 1.
        case 3: return to16_16 (std::min (1.0, 8.0 / (static_cast<double> (p.v1AttackMs) / 1000.0 * sampleRate)));
        case 4: return to16_16 (p.v1ReleaseS);
        case 5: return to16_16 (7.0 / (static_cast<double> (p.v1SecondTimeS) * sampleRate));
        case 6: return to16_16 (p.v1GainDb);
        default: return 0;
    }
}

// Ratio, attack and second time go out as coefficients; they are read back with the inverses of those
// formulas, so a record read back equals the one written within the word's resolution. A word with no
// inverse reads as 0 for the times and as 10 (the panel's top ratio) for the ratio. An attack below
// 1/6 ms saturates on the way out and so reads as 1/6 ms.
void setFirstGenerationWord (CompressorParams& p, int field, std::int32_t word) noexcept
{
    const auto x = from16_16 (word);

    switch (field)
    {
        case 1: p.v1ThresholdDb = static_cast<float> (x); break;
        // From word 65536 up, 1 - x is zero or negative and the inverse gives no usable ratio.
        // Below it, 49152 is 0.75 and gives 4.
        case 2: p.v1Ratio = word >= 65536 ? 10.0f : static_cast<float> (1.0 / (1.0 - x)); break;
        case 3: p.v1AttackMs = word == 0 ? 0.0f : static_cast<float> (1.0 / (6.0 * x)); break;
        case 4: p.v1ReleaseS = static_cast<float> (x); break;
        case 5: p.v1SecondTimeS = word == 0 ? 0.0f : static_cast<float> (7.0 / (sampleRate * x)); break;
        case 6: p.v1GainDb = static_cast<float> (x); break;
        default: break;
    }
}

// ---- noise gate: fields 1..6 before and after the fixed-point step
double gateValue (const NoiseGateParams& p, int field) noexcept
{
    switch (field)
    {
        case 1: return dbToGain (p.thresholdDb);
        case 2: return gateAttackCoefficient (p.attackMs);
        // The reciprocal of the time in samples: 0.05 s is 1 / 2400, which is word 27 in 16.16 but
        // 894784 in Q31, so the 16.16 form reads back as about 0.0506 s.
        case 3: return 1.0 / (static_cast<double> (p.holdS) * sampleRate);
        case 4: return 1.0 / (static_cast<double> (p.releaseS) * sampleRate);
        case 5: return dbToGain (p.rangeDb);
        // Maps hysteresis 0..1 to -1..-8 dB: 0.5 gives -4.5 dB, a gain of about 0.596.
        case 6: return dbToGain (-1.0 - 7.0 * static_cast<double> (p.hysteresis));
        default: return 0.0;
    }
}

void setGateValue (NoiseGateParams& p, int field, std::int32_t word, GateWords form) noexcept
{
    const auto value = form == GateWords::q31 ? fromQ31 (word) : from16_16 (word);
    const auto time = [&] { return word == 0 ? 0.0f : static_cast<float> (1.0 / (value * sampleRate)); };

    switch (field)
    {
        case 1: p.thresholdDb = static_cast<float> (gainToDb (value)); break;
        case 2:
        {
            // The limits are the coefficients of 1000 ms and 0.1 ms, about 0.0001 and 0.616,
            // computed once on first use. Without the clamp a word of 0 would lead to acos (1) = 0
            // and a division by zero; with it the word reads as about 1000 ms.
            static const double slowest = gateAttackCoefficient (1000.0);
            static const double fastest = gateAttackCoefficient (0.1);
            p.attackMs = static_cast<float> (gateAttackMs (std::clamp (value, slowest, fastest)));
            break;
        }
        case 3: p.holdS = time(); break;
        case 4: p.releaseS = time(); break;
        case 5: p.rangeDb = static_cast<float> (gainToDb (value)); break;
        case 6: p.hysteresis = static_cast<float> (hysteresisFromGain (value)); break;
        default: break;
    }
}

std::int32_t gateWord (const NoiseGateParams& p, int field, GateWords form) noexcept
{
    const auto value = gateValue (p, field);
    return form == GateWords::q31 ? toQ31 (value) : to16_16 (value);
}

// ---- compressor, second generation: the index each value stands for
int thresholdIndex (float db) noexcept { return lookupIndex (-static_cast<double> (db) / 60.0); }
int ratioByte (float ratio) noexcept { return toByte ((static_cast<double> (ratio) - 1.5) / 3.0 * 255.0); }
// Logarithmic over the two decades from 0.1 ms to 10 ms: 1 ms lies halfway, at 127.5, and takes
// index 127. releaseIndex does the same from 5 ms to 200 ms.
int attackIndex (float ms) noexcept { return lookupIndex (std::log10 (ms / 0.1) / std::log10 (100.0)); }
int releaseIndex (float ms) noexcept { return lookupIndex (std::log10 (ms / 5.0) / std::log10 (40.0)); }
int gainIndex (float db) noexcept { return lookupIndex (static_cast<double> (db) / 9.0); }

// ---- exciter and bass enhancer bytes
std::uint8_t percentByte (float percent) noexcept { return toByte (static_cast<double> (percent) / 100.0 * 255.0); }
// Byte 127 becomes about 49.80 percent; the lambda hands the encoder to keepingIndex so that the
// result can be checked to give 127 again.
float percentFromByte (std::uint8_t b) noexcept
{
    return keepingIndex (b / 255.0 * 100.0, b, [] (float v) { return static_cast<int> (percentByte (v)); });
}
std::uint8_t exciterTuneByte (float hz) noexcept { return toByte ((static_cast<double> (hz) - 600.0) / 4400.0 * 255.0); }
float exciterTuneFromByte (std::uint8_t b) noexcept
{
    return keepingIndex (b / 255.0 * 4400.0 + 600.0, b, [] (float v) { return static_cast<int> (exciterTuneByte (v)); });
}
std::uint8_t dunmorTuneByte (float hz) noexcept { return toByte ((static_cast<double> (hz) - 60.0) / 252.0 * 255.0); }
float dunmorTuneFromByte (std::uint8_t b) noexcept
{
    return keepingIndex (b / 255.0 * 252.0 + 60.0, b, [] (float v) { return static_cast<int> (dunmorTuneByte (v)); });
}
std::uint8_t flagByte (bool on) noexcept { return on ? 1 : 0; }

/** The drive value of an extended field: the drive-table word at the byte, then the byte. */
int putDrive (Packet& request, std::uint8_t b, EnhancerFields form) noexcept
{
    if (form == EnhancerFields::compact)
    {
        putByte (request, requestValueOffset, b);
        return 1;
    }
    putWord (request, requestValueOffset, OstrelFxCodecTable::drive().wordAt (b));
    putByte (request, requestValueOffset + 4, b);
    return 5;
}

// The extended form is read from its trailing byte, not by searching for the word, which also
// keeps bytes 0 and 1 apart although they share a drive word.
std::uint8_t driveByte (const Packet& reply, EnhancerFields form) noexcept
{
    return getByte (reply, form == EnhancerFields::compact ? replyValueOffset : replyValueOffset + 4);
}
} // namespace

// ---- number forms
std::int32_t to16_16 (double value) noexcept
{
    // NaN and out-of-range values are caught before the cast, which has no defined result for
    // them. In range, -18.5 becomes -1212416, and what is finer than 1 / 65536 is dropped toward
    // zero.
    if (std::isnan (value))
        return 0;
    const auto scaled = std::trunc (value * fixedScale);
    if (scaled >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (scaled <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t> (scaled);
}

double from16_16 (std::int32_t word) noexcept { return word / fixedScale; }

std::int32_t toQ31 (double value) noexcept
{
    if (std::isnan (value))
        return 0;
    // 1.0 itself has no Q31 word, so a gain of 0 dB or more goes out as 0x7FFFFFFF, while 0.5 is
    // 0x40000000.
    if (value >= 1.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -1.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t> (std::trunc (value * q31Scale));
}

double fromQ31 (std::int32_t word) noexcept { return word / q31Scale; }

// Drops the fraction and keeps the low eight bits, so a value outside 0..255 wraps instead of
// stopping at the end: 256 gives 0 and -1 gives 255. Callers therefore need values within the
// field's range. fmod comes before the cast because converting an out-of-range double to an
// integer is undefined; infinity, as from the logarithm of 0, gives 0.
std::uint8_t toByte (double scaled) noexcept
{
    if (! std::isfinite (scaled))
        return 0;
    auto low = std::fmod (std::trunc (scaled), 256.0);
    if (low < 0)
        low += 256.0;
    return static_cast<std::uint8_t> (low);
}

// Takes 0..1 across the table; truncation means that within this range only 1.0 itself reaches
// index 255. A threshold of -30 dB is 0.5, hence 127.5 and index 127.
int lookupIndex (double normalised) noexcept { return toByte (normalised * 255.0); }

double dbToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }

// The floor of -100 dB meets the formula at 0.00001 and covers zero and negative gains, which have
// no logarithm.
double gainToDb (double gain) noexcept { return gain < 0.00001 ? -100.0 : 20.0 * std::log10 (gain); }

// c is the cosine of 5 divided by the attack in samples; the radicand equals (1 - c) * (3 - c),
// which is not negative for a cosine. At 0.1 ms the angle is 5 / 4.8, c about 0.505 and the
// coefficient about 0.616.
float gateAttackCoefficient (double attackMs) noexcept
{
    const auto t = attackMs / 1000.0;
    const auto c = std::cos (5.0 / (t * sampleRate));
    return static_cast<float> (c - 1.0 + std::sqrt (c * c - 4.0 * c + 3.0));
}

// Solves the formula above for c: with b = coefficient + 1, squaring b - c = sqrt (c^2 - 4c + 3)
// cancels c^2 and leaves c = (3 - b^2) / (4 - 2b). The clamp keeps rounding errors inside the
// domain of acos. The coefficient must be above 0, where c would be 1 and the angle 0.
double gateAttackMs (double coefficient) noexcept
{
    const auto b = coefficient + 1.0;
    const auto c = std::clamp ((3.0 - b * b) / (4.0 - 2.0 * b), -1.0, 1.0);
    return 5000.0 / (sampleRate * std::acos (c));
}

// Inverse of field 6 in gateValue: -4.5 dB gives 0.5. Gains outside -8..-1 dB, a zero word
// included, are pulled to the nearer end, which keeps the result within 0..1.
double hysteresisFromGain (double gain) noexcept
{
    const auto db = std::clamp (gainToDb (gain), -8.0, -1.0);
    return (db + 1.0) / -7.0;
}

// ---- single fields
int compressorFieldCount (int generation) noexcept
{
    // Field 0 is counted, so valid fields are 0..7 for generation 1 and 0..5 for generation 2. Any
    // other generation has none, and the compressor's field encoder and decoder then refuse every
    // number.
    return generation == 1 ? 8 : generation == 2 ? 6 : 0;
}

// Returns the number of value bytes written, or 0 for a field that does not exist, with the
// request left as it was. Generation 1 sends computed 16.16 words. Generation 2 turns a value into
// an index and sends the table word found there, so -30 dB goes out as entry 127, 0x0EC70000; its
// ratio has no table and goes out as the byte itself.
int encodeCompressorField (const CompressorParams& p, int field, Packet& request) noexcept
{
    if (field < 0 || field >= compressorFieldCount (p.generation))
        return 0;

    if (field == 0)
    {
        putByte (request, requestValueOffset, flagByte (p.enabled));
        return 1;
    }

    if (p.generation == 1)
    {
        if (field == 7)
        {
            putByte (request, requestValueOffset, flagByte (p.v1Flag));
            return 1;
        }
        putWord (request, requestValueOffset, firstGenerationWord (p, field));
        return 4;
    }

    std::int32_t word = 0;
    switch (field)
    {
        case 1: word = OstrelFxCodecTable::threshold().wordAt (thresholdIndex (p.v2ThresholdDb)); break;
        case 2:
            putByte (request, requestValueOffset, static_cast<std::uint8_t> (ratioByte (p.v2Ratio)));
            return 1;
        case 3: word = OstrelFxCodecTable::attack().wordAt (attackIndex (p.v2AttackMs)); break;
        case 4: word = OstrelFxCodecTable::release().wordAt (releaseIndex (p.v2ReleaseMs)); break;
        case 5: word = OstrelFxCodecTable::gain().wordAt (gainIndex (p.v2GainDb)); break;
        default: return 0;
    }
    putWord (request, requestValueOffset, word);
    return 4;
}

// Needs p.generation set beforehand, as it decides what the field numbers mean; a refused field
// leaves p unchanged.
bool decodeCompressorField (CompressorParams& p, int field, const Packet& reply) noexcept
{
    if (field < 0 || field >= compressorFieldCount (p.generation))
        return false;

    // Both readings are taken before the field is examined, so the reply must hold four bytes from
    // replyValueOffset on even for a one-byte field.
    const auto byte = getByte (reply, replyValueOffset);
    const auto word = getWord (reply, replyValueOffset);

    if (field == 0)
        p.enabled = byte != 0;
    else if (p.generation == 1)
    {
        if (field == 7)
            p.v1Flag = byte != 0;
        else
            setFirstGenerationWord (p, field, word);
    }
    else
    {
        switch (field)
        {
            case 1:
            {
                // indexOf settles a word between two entries on one index, and the value is
                // rebuilt from that: 0x0EC70000 gives 127 and about -29.88 dB, which
                // thresholdIndex turns back into 127.
                const auto i = OstrelFxCodecTable::threshold().indexOf (word);
                p.v2ThresholdDb = keepingIndex (-60.0 * i / 255.0, i, thresholdIndex);
                break;
            }
            case 2: p.v2Ratio = keepingIndex (byte / 255.0 * 3.0 + 1.5, byte, ratioByte); break;
            case 3:
            {
                const auto i = OstrelFxCodecTable::attack().indexOf (word);
                p.v2AttackMs = keepingIndex (0.1 * std::pow (100.0, i / 255.0), i, attackIndex);
                break;
            }
            case 4:
            {
                const auto i = OstrelFxCodecTable::release().indexOf (word);
                p.v2ReleaseMs = keepingIndex (5.0 * std::pow (40.0, i / 255.0), i, releaseIndex);
                break;
            }
            case 5:
            {
                const auto i = OstrelFxCodecTable::gain().indexOf (word);
                p.v2GainDb = keepingIndex (9.0 * i / 255.0, i, gainIndex);
                break;
            }
            default: break;
        }
    }
    return true;
}

int encodeNoiseGateField (const NoiseGateParams& p, int field, GateWords form, Packet& request) noexcept
{
    if (field < 0 || field >= noiseGateFieldCount)
        return 0;

    if (field == 0)
    {
        putByte (request, requestValueOffset, flagByte (p.enabled));
        return 1;
    }
    // The form must match the one the reply is decoded with: a gain of 0.5 is 0x40000000 in Q31
    // but 0x00008000 in 16.16.
    putWord (request, requestValueOffset, gateWord (p, field, form));
    return 4;
}

bool decodeNoiseGateField (NoiseGateParams& p, int field, GateWords form, const Packet& reply) noexcept
{
    if (field < 0 || field >= noiseGateFieldCount)
        return false;

    if (field == 0)
        p.enabled = getByte (reply, replyValueOffset) != 0;
    else
        setGateValue (p, field, getWord (reply, replyValueOffset), form);
    return true;
}

int encodeExciterField (const VeylaExciterParams& p, int field, EnhancerFields form, Packet& request) noexcept
{
    switch (field)
    {
        case 0: putByte (request, requestValueOffset, flagByte (p.enabled)); return 1;
        case 1: return putDrive (request, percentByte (p.harmonicsPercent), form);
        case 2:
        {
            const auto b = exciterTuneByte (p.tuneHz);
            if (form == EnhancerFields::compact)
            {
                putByte (request, requestValueOffset, b);
                return 1;
            }
            // 2800 Hz is byte 127 and gives 0x237FFFFF, 0x2A000000 and then 0x7F. The byte has to
            // follow both words, since decodeExciterField takes the frequency from that position
            // alone.
            putWord (request, requestValueOffset, OstrelFxCodecTable::tuneA().wordAt (b));
            putWord (request, requestValueOffset + 4, OstrelFxCodecTable::tuneB().wordAt (b));
            putByte (request, requestValueOffset + 8, b);
            return 9;
        }
        default: return 0; // auxByte is only read
    }
}

bool decodeExciterField (VeylaExciterParams& p, int field, EnhancerFields form, const Packet& reply) noexcept
{
    switch (field)
    {
        case 0: p.enabled = getByte (reply, replyValueOffset) != 0; return true;
        case 1: p.harmonicsPercent = percentFromByte (driveByte (reply, form)); return true;
        case 2:
            p.tuneHz = exciterTuneFromByte (getByte (reply, form == EnhancerFields::compact ? replyValueOffset : replyValueOffset + 8));
            return true;
        case 3: p.auxByte = getByte (reply, replyValueOffset); return true;
        default: return false;
    }
}

int encodeDunmorField (const DunmorParams& p, int field, EnhancerFields form, Packet& request) noexcept
{
    switch (field)
    {
        case 0: putByte (request, requestValueOffset, flagByte (p.enabled)); return 1;
        case 1: return putDrive (request, percentByte (p.drivePercent), form);
        // Unlike the exciter's tune, this one is a single byte in both forms.
        case 2: putByte (request, requestValueOffset, dunmorTuneByte (p.tuneHz)); return 1;
        default: return 0;
    }
}

bool decodeDunmorField (DunmorParams& p, int field, EnhancerFields form, const Packet& reply) noexcept
{
    switch (field)
    {
        case 0: p.enabled = getByte (reply, replyValueOffset) != 0; return true;
        case 1: p.drivePercent = percentFromByte (driveByte (reply, form)); return true;
        case 2: p.tuneHz = dunmorTuneFromByte (getByte (reply, replyValueOffset)); return true;
        default: return false;
    }
}

// Compares the stored values, not what they encode to: -30 and -30.1 dB share index 127 and still
// differ. Only the generation of a selects the fields, so both records should have the same one.
bool compressorFieldDiffers (const CompressorParams& a, const CompressorParams& b, int field) noexcept
{
    if (field == 0)
        return a.enabled != b.enabled;

    if (a.generation == 1)
    {
        switch (field)
        {
            case 1: return differs (a.v1ThresholdDb, b.v1ThresholdDb);
            case 2: return differs (a.v1Ratio, b.v1Ratio);
            case 3: return differs (a.v1AttackMs, b.v1AttackMs);
            case 4: return differs (a.v1ReleaseS, b.v1ReleaseS);
            case 5: return differs (a.v1SecondTimeS, b.v1SecondTimeS);
            case 6: return differs (a.v1GainDb, b.v1GainDb);
            case 7: return a.v1Flag != b.v1Flag;
            default: return false;
        }
    }

    switch (field)
    {
        case 1: return differs (a.v2ThresholdDb, b.v2ThresholdDb);
        case 2: return differs (a.v2Ratio, b.v2Ratio);
        case 3: return differs (a.v2AttackMs, b.v2AttackMs);
        case 4: return differs (a.v2ReleaseMs, b.v2ReleaseMs);
        case 5: return differs (a.v2GainDb, b.v2GainDb);
        default: return false;
    }
}

bool noiseGateFieldDiffers (const NoiseGateParams& a, const NoiseGateParams& b, int field) noexcept
{
    switch (field)
    {
        case 0: return a.enabled != b.enabled;
        case 1: return differs (a.thresholdDb, b.thresholdDb);
        case 2: return differs (a.attackMs, b.attackMs);
        case 3: return differs (a.holdS, b.holdS);
        case 4: return differs (a.releaseS, b.releaseS);
        case 5: return differs (a.rangeDb, b.rangeDb);
        case 6: return differs (a.hysteresis, b.hysteresis);
        default: return false;
    }
}

bool exciterFieldDiffers (const VeylaExciterParams& a, const VeylaExciterParams& b, int field) noexcept
{
    switch (field)
    {
        case 0: return a.enabled != b.enabled;
        case 1: return differs (a.harmonicsPercent, b.harmonicsPercent);
        case 2: return differs (a.tuneHz, b.tuneHz);
        // Reported as a difference although encodeExciterField returns 0 for this field; a change
        // here goes out only in a block image.
        case 3: return differs (a.auxByte, b.auxByte);
        default: return false;
    }
}

bool dunmorFieldDiffers (const DunmorParams& a, const DunmorParams& b, int field) noexcept
{
    switch (field)
    {
        case 0: return a.enabled != b.enabled;
        case 1: return differs (a.drivePercent, b.drivePercent);
        case 2: return differs (a.tuneHz, b.tuneHz);
        case 3: return differs (a.auxByte, b.auxByte);
        default: return false;
    }
}

// ---- block images
bool encodeCompressorBlock (const CompressorParams& p, Packet& request) noexcept
{
    // Only generation 1 is written as a block; for the others the request stays untouched and
    // encodeCompressorField is the way out.
    if (p.generation != 1)
        return false;

    putByte (request, 2, flagByte (p.enabled));
    // The six words follow the switch without padding, at bytes 3, 7, 11, 15, 19 and 23, which
    // puts the last flag at 27.
    for (int field = 1; field <= 6; ++field)
        putWord (request, 3 + 4 * (field - 1), firstGenerationWord (p, field));
    putByte (request, 27, flagByte (p.v1Flag));
    return true;
}

void decodeCompressorBlock (CompressorParams& p, const Packet& reply) noexcept
{
    if (p.generation == 1)
    {
        p.enabled = getByte (reply, 2) != 0;
        for (int field = 1; field <= 6; ++field)
            setFirstGenerationWord (p, field, getWord (reply, 3 + 4 * (field - 1)));
        p.v1Flag = getByte (reply, 27) != 0;
    }
    else if (p.generation == 2)
    {
        p.enabled = getByte (reply, 2) != 0;
        // In a block, generation 2 values are plain 16.16 numbers, not table words, so no index is
        // involved and they are not snapped to table steps.
        p.v2ThresholdDb = static_cast<float> (from16_16 (getWord (reply, 3)));
        p.v2Ratio = static_cast<float> (from16_16 (getWord (reply, 7)));
        p.v2AttackMs = static_cast<float> (from16_16 (getWord (reply, 11)));
        p.v2ReleaseMs = static_cast<float> (from16_16 (getWord (reply, 15)));
        p.v2GainDb = static_cast<float> (from16_16 (getWord (reply, 19)));
    }
}

// The block is fixed at 16.16 whatever form the single fields use, and decodeNoiseGateBlock relies
// on that.
void encodeNoiseGateBlock (const NoiseGateParams& p, Packet& request) noexcept
{
    putByte (request, 2, flagByte (p.enabled));
    for (int field = 1; field < noiseGateFieldCount; ++field)
        putWord (request, 3 + 4 * (field - 1), gateWord (p, field, GateWords::fixed16_16));
}

void decodeNoiseGateBlock (NoiseGateParams& p, const Packet& reply) noexcept
{
    p.enabled = getByte (reply, 2) != 0;
    for (int field = 1; field < noiseGateFieldCount; ++field)
        setGateValue (p, field, getWord (reply, 3 + 4 * (field - 1)), GateWords::fixed16_16);
}

// One byte per value at 2 to 5, without the extended words of the single fields. The aux byte goes
// out as it was read, so a record from decodeExciterBlock written back keeps byte 5.
void encodeExciterBlock (const VeylaExciterParams& p, Packet& request) noexcept
{
    putByte (request, 2, flagByte (p.enabled));
    putByte (request, 3, percentByte (p.harmonicsPercent));
    putByte (request, 4, exciterTuneByte (p.tuneHz));
    putByte (request, 5, toByte (p.auxByte));
}

void decodeExciterBlock (VeylaExciterParams& p, const Packet& reply) noexcept
{
    p.enabled = getByte (reply, 2) != 0;
    p.harmonicsPercent = percentFromByte (getByte (reply, 3));
    p.tuneHz = exciterTuneFromByte (getByte (reply, 4));
    p.auxByte = getByte (reply, 5);
}

void encodeDunmorBlock (const DunmorParams& p, Packet& request) noexcept
{
    putByte (request, 2, flagByte (p.enabled));
    putByte (request, 3, percentByte (p.drivePercent));
    putByte (request, 4, dunmorTuneByte (p.tuneHz));
    putByte (request, 5, toByte (p.auxByte));
}

void decodeDunmorBlock (DunmorParams& p, const Packet& reply) noexcept
{
    p.enabled = getByte (reply, 2) != 0;
    p.drivePercent = percentFromByte (getByte (reply, 3));
    p.tuneHz = dunmorTuneFromByte (getByte (reply, 4));
    // Byte 5 of the reply is not taken over, so a record read here sends 0 in that byte when
    // encodeDunmorBlock writes it back unchanged.
    p.auxByte = 0.0f;
}
} // namespace OstrelFxWireFormat
