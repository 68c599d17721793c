// The device words of single values are compared with an independent oracle (check_ostrel_wire.py);
// these tests cover the table searches, the packet layouts and values outside the panels' ranges.
#include <devices/usb/OstrelFxCodecTable.h>
#include <devices/usb/OstrelFxWireFormat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace wire = OstrelFxWireFormat;
using Order = OstrelFxCodecTable::Order;

// Finds the start of each run of equal words by walking backwards and expects indexOf() to land
// there. If a table held one word at 3, 4 and 5, each of the three would have to decode to 3. The
// loop ends at 254 because the last entry takes no part in the search.
TEST (OstrelFxCodecTable, EveryWordDecodesToTheFirstIndexHoldingIt)
{
    for (const auto* table : OstrelFxCodecTable::all())
    {
        SCOPED_TRACE (table->getName());
        for (int i = 0; i < 255; ++i)
        {
            int first = i;
            while (first > 0 && table->wordAt (first - 1) == table->wordAt (i))
                --first;
            EXPECT_EQ (table->indexOf (table->wordAt (i)), first) << "index " << i;
        }
    }
}

// The expected results follow one rule. In a rising table the answer is the first entry not below
// the word, in a falling table the first entry not above it, and 255 when none of the entries 0 to
// 254 qualifies.
TEST (OstrelFxCodecTable, WordsBetweenAndBeyondTheEntries)
{
    const auto& threshold = OstrelFxCodecTable::threshold();
    const auto& attack = OstrelFxCodecTable::attack();
    const auto& tuneA = OstrelFxCodecTable::tuneA();

    struct Case { const char* name; const OstrelFxCodecTable& table; std::int32_t word; int index; };
    const Case cases[] {
        { "rising: above every entry", threshold, std::numeric_limits<std::int32_t>::max(), 255 },
        { "rising: the last entry is not searched", threshold, 0x7FFD0000, 255 },
        { "rising: below the first entry", threshold, -1, 0 },
        { "rising: between two entries gives the later", threshold, 0x00200000, 2 },
        { "falling: between two entries gives the later", attack, 0x06180000, 2 },
        { "falling: above the first entry", attack, std::numeric_limits<std::int32_t>::max(), 0 },
        { "falling: below every entry", attack, 0, 255 },
        { "tune A: above entry 254", tuneA, 0x5D08D3DD, 255 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.table.indexOf (c.word), c.index);
    }

    // Tune A drops at its last entry, so only entries 0 to 254 are in order. The result must lie
    // between 201 and 254; a search that let the last entry steer it could end elsewhere.
    EXPECT_GT (tuneA.indexOf (0x54000000), 200) << "tune A's lower last entry is not searched";
    EXPECT_LT (tuneA.indexOf (0x54000000), 255);
}

// In the extended form a field is its device words followed by the plain byte. A request starts
// the field at byte 3, so one word puts the byte at 3 + 4 = 7 and two words put it at 11; the
// returned length counts the field alone, 5 or 9. A reply starts one byte earlier, which moves the
// byte to 6 or 10.
TEST (OstrelFxWireFormat, ExtendedFieldsPutTheWordsBeforeTheByte)
{
    VeylaExciterParams exciter;
    exciter.harmonicsPercent = 59.0f;
    exciter.tuneHz = 5000.0f;

    wire::Packet request {};
    ASSERT_EQ (wire::encodeExciterField (exciter, 1, wire::EnhancerFields::extended, request), 5);
    // 59 % of 255 is 150.45 and the fraction is cut off, so the byte is 150. The same number is
    // the index of the drive word, which keeps word and byte in step.
    const auto b = static_cast<int> (59.0 / 100.0 * 255.0);
    std::int32_t driveWord = 0;
    std::memcpy (&driveWord, &request[3], 4);
    EXPECT_EQ (driveWord, OstrelFxCodecTable::drive().wordAt (b));
    EXPECT_EQ (request[7], b);

    // The fill pattern makes stray writes visible: bytes outside the encoded field must still read
    // 0xAA afterwards.
    request.fill (0xAA);
    ASSERT_EQ (wire::encodeExciterField (exciter, 2, wire::EnhancerFields::extended, request), 9);
    std::int32_t a = 0, bWord = 0;
    std::memcpy (&a, &request[3], 4);
    std::memcpy (&bWord, &request[7], 4);
    EXPECT_EQ (a, OstrelFxCodecTable::tuneA().wordAt (255));
    EXPECT_EQ (bWord, OstrelFxCodecTable::tuneB().wordAt (255));
    EXPECT_EQ (request[11], 255);
    EXPECT_EQ (request[12], 0xAA) << "bytes after the field are left as they were";
    EXPECT_EQ (request[2], 0xAA) << "the field index byte is the caller's";

    // A reply's byte follows its words; the words themselves are not used.
    wire::Packet reply {};
    reply[10] = 0;
    // This byte lies inside the first word, where the compact form keeps its value. Reading it by
    // mistake would give the top frequency instead of 600 Hz.
    reply[2] = 0xFF;
    VeylaExciterParams read;
    ASSERT_TRUE (wire::decodeExciterField (read, 2, wire::EnhancerFields::extended, reply));
    EXPECT_FLOAT_EQ (read.tuneHz, 600.0f);
    reply[6] = 255;
    ASSERT_TRUE (wire::decodeExciterField (read, 1, wire::EnhancerFields::extended, reply));
    EXPECT_FLOAT_EQ (read.harmonicsPercent, 100.0f);

    EXPECT_EQ (wire::encodeExciterField (exciter, 3, wire::EnhancerFields::compact, request), 0) << "auxByte is only read";
}

// A block image holds an enable byte at 2 and the parameters behind it, and the compressor's
// layout is chosen by the generation already stored in the record. That is why each record gets
// its generation before decodeCompressorBlock() is called.
TEST (OstrelFxWireFormat, BlockImagesRoundTrip)
{
    CompressorParams compressor;
    compressor.generation = 1;
    compressor.enabled = true;
    compressor.v1ThresholdDb = -20.0f;
    compressor.v1Ratio = 3.0f;
    compressor.v1AttackMs = 0.7f;
    compressor.v1ReleaseS = 0.21f;
    compressor.v1SecondTimeS = 0.21f;
    compressor.v1GainDb = 2.0f;
    compressor.v1Flag = true;

    wire::Packet image {};
    ASSERT_TRUE (wire::encodeCompressorBlock (compressor, image));
    EXPECT_EQ (image[2], 1);
    EXPECT_EQ (image[27], 1);

    CompressorParams back;
    back.generation = 1;
    wire::decodeCompressorBlock (back, image);
    EXPECT_TRUE (back.enabled);
    EXPECT_TRUE (back.v1Flag);
    EXPECT_NEAR (back.v1ThresholdDb, -20.0f, 1.0 / 65536);
    // The bound is that of a stored reciprocal: one step of 1/65536 in 1/r moves r by about r * r
    // / 65536, which is 9/65536 for a ratio of 3. The factor 1.01 leaves room for the curvature.
    EXPECT_NEAR (back.v1Ratio, 3.0f, 9.0 / 65536 * 1.01);
    EXPECT_NEAR (back.v1AttackMs, 0.7f, 0.001);
    EXPECT_NEAR (back.v1ReleaseS, 0.21f, 1.0 / 65536);
    EXPECT_NEAR (back.v1SecondTimeS, 0.21f, 0.21 * 0.21 * 48000 / 7 / 65536 * 1.01);
    EXPECT_NEAR (back.v1GainDb, 2.0f, 1.0 / 65536);

    for (int generation : { 0, 2, 3 })
    {
        // Among generations 0 to 3, only 1 can be written as a block. For the others the refusal
        // must come before the first byte is stored.
        compressor.generation = generation;
        wire::Packet untouched {};
        EXPECT_FALSE (wire::encodeCompressorBlock (compressor, untouched)) << "generation " << generation;
        EXPECT_EQ (untouched, wire::Packet {});
    }

    // The second generation's image is read as five words taken as they are.
    wire::Packet second {};
    second[2] = 1;
    // In 16.16 a value is multiplied by 65536, so 65536 / 2 stands for 0.5. These five are exact
    // in a float, and the checks below can demand equality.
    const std::int32_t words[] { -20 * 65536, 3 * 65536, 65536 / 2, 21 * 65536, 2 * 65536 };
    std::memcpy (&second[3], words, sizeof (words));
    CompressorParams read2;
    read2.generation = 2;
    wire::decodeCompressorBlock (read2, second);
    EXPECT_TRUE (read2.enabled);
    EXPECT_EQ (read2.v2ThresholdDb, -20.0f);
    EXPECT_EQ (read2.v2Ratio, 3.0f);
    EXPECT_EQ (read2.v2AttackMs, 0.5f);
    EXPECT_EQ (read2.v2ReleaseMs, 21.0f);
    EXPECT_EQ (read2.v2GainDb, 2.0f);

    NoiseGateParams gate { true, -42.0f, 6.0f, 2.0f, 0.4f, -9.0f, 0.2f };
    wire::Packet gateImage {};
    wire::encodeNoiseGateBlock (gate, gateImage);
    NoiseGateParams gateBack;
    wire::decodeNoiseGateBlock (gateBack, gateImage);
    EXPECT_TRUE (gateBack.enabled);
    EXPECT_NEAR (gateBack.thresholdDb, -42.0f, 0.02);
    EXPECT_EQ (gateBack.holdS, 0.0f) << "a 2 s hold is the word 0 in 16.16";
    // 1 / (0.4 * 48000) is only about 3.4 steps of 1/65536, so a single step is worth roughly 0.12
    // s at this release time, hence the wide bound.
    EXPECT_NEAR (gateBack.releaseS, 0.4f, 0.4 * 0.4 * 48000 / 65536 * 1.01);
    EXPECT_NEAR (gateBack.rangeDb, -9.0f, 0.01);

    VeylaExciterParams exciter { true, 59.0f, 3705.0f, 200.0f };
    wire::Packet exciterImage {};
    wire::encodeExciterBlock (exciter, exciterImage);
    EXPECT_EQ (exciterImage[5], 200);
    VeylaExciterParams exciterBack;
    wire::decodeExciterBlock (exciterBack, exciterImage);
    EXPECT_EQ (exciterBack.auxByte, 200.0f);
    // One byte spans 600 to 5000 Hz, so a step is 4400 / 255, about 17.3 Hz. 3705 Hz is 179.95
    // steps; cut to 179 it reads back as about 3689 Hz.
    EXPECT_NEAR (exciterBack.tuneHz, 3705.0f, 4400.0 / 255);

    DunmorParams dunmor { true, 59.0f, 158.0f, 110.0f };
    wire::Packet dunmorImage {};
    wire::encodeDunmorBlock (dunmor, dunmorImage);
    EXPECT_EQ (dunmorImage[5], 110) << "written with the block";
    DunmorParams dunmorBack;
    dunmorBack.auxByte = 7.0f;
    wire::decodeDunmorBlock (dunmorBack, dunmorImage);
    EXPECT_EQ (dunmorBack.auxByte, 0.0f) << "not reported by a block reply";
    EXPECT_NEAR (dunmorBack.drivePercent, 59.0f, 100.0 / 255);
}

TEST (OstrelFxWireFormat, ValuesOutsideTheRangesStayInsideTheTables)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { const char* name; double scaled; int byte; };
    // toByte() cuts off the fraction and keeps the low eight bits: 510 is 0x1FE and gives 254, -1
    // gives 255. NaN, infinity and numbers too large for the integer must be caught first, because
    // converting them directly is undefined behaviour in C++.
    const Case bytes[] {
        { "low 8 bits", 510.0, 254 }, { "negative", -1.0, 255 }, { "huge", 1e300, 0 }, { "NaN", nan, 0 },
        { "infinite", -inf, 0 }, { "truncated", 254.99, 254 },
    };
    for (const auto& c : bytes)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (wire::toByte (c.scaled), c.byte);
    }

    EXPECT_EQ (wire::to16_16 (nan), 0);
    EXPECT_EQ (wire::to16_16 (inf), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ (wire::toQ31 (nan), 0);

    // Every field of every layout, fed nonsense, encodes without touching anything outside the packet.
    CompressorParams c1 { 1, nan, 0.0f, 0.0f, inf, 0.0f, -inf, true, nan, nan, -5.0f, 0.0f, inf, true };
    CompressorParams c2 = c1;
    c2.generation = 2;
    NoiseGateParams gate { true, inf, 0.0f, 0.0f, -1.0f, nan, 1e30f };
    VeylaExciterParams exciter { true, 1e30f, -inf, nan };
    DunmorParams dunmor { true, -1e30f, nan, 1e9f };

    wire::Packet p {};
    for (int f = 0; f < 8; ++f)
    {
        wire::encodeCompressorField (c1, f, p);
        wire::encodeCompressorField (c2, f, p);
        for (auto form : { wire::GateWords::q31, wire::GateWords::fixed16_16 })
            wire::encodeNoiseGateField (gate, f, form, p);
        for (auto form : { wire::EnhancerFields::compact, wire::EnhancerFields::extended })
        {
            wire::encodeExciterField (exciter, f, form, p);
            wire::encodeDunmorField (dunmor, f, form, p);
        }
    }
    // The first index past a layout yields length 0: 8 for the first generation and 6 for the
    // second.
    EXPECT_EQ (wire::encodeCompressorField (c1, 8, p), 0);
    EXPECT_EQ (wire::encodeCompressorField (c2, 6, p), 0);
    EXPECT_FALSE (wire::decodeNoiseGateField (gate, 7, wire::GateWords::q31, p));
}

TEST (OstrelFxWireFormat, ValuesReadBackWriteTheSameDeviceBytes)
{
    // A record read from the device and written back unchanged must not lower any byte or table index
    // by one step (a whole-block write sends the fields the user did not touch).
    using Form = wire::EnhancerFields;
    // Because encoding truncates, a decoded value that is a hair too low would come back one byte
    // lower, for example 149 for 150. Running through the 256 byte values finds any such rounding.
    // The reply holds the byte at 2, the request at 3.
    for (int b = 0; b < 256; ++b)
    {
        SCOPED_TRACE (b);
        wire::Packet reply {};
        reply[2] = static_cast<std::uint8_t> (b);
        wire::Packet request {};

        VeylaExciterParams e;
        DunmorParams d;
        for (int field : { 1, 2 })
        {
            wire::decodeExciterField (e, field, Form::compact, reply);
            wire::encodeExciterField (e, field, Form::compact, request);
            EXPECT_EQ (request[3], b) << "exciter field " << field;
            wire::decodeDunmorField (d, field, Form::compact, reply);
            wire::encodeDunmorField (d, field, Form::compact, request);
            EXPECT_EQ (request[3], b) << "bass enhancer field " << field;
        }

        CompressorParams c;
        c.generation = 2;
        wire::decodeCompressorField (c, 2, reply);
        wire::encodeCompressorField (c, 2, request);
        EXPECT_EQ (request[3], b) << "ratio";
    }

    const std::pair<int, const OstrelFxCodecTable*> tableFields[] {
        { 1, &OstrelFxCodecTable::threshold() }, { 3, &OstrelFxCodecTable::attack() },
        { 4, &OstrelFxCodecTable::release() }, { 5, &OstrelFxCodecTable::gain() },
    };
    for (const auto& [field, table] : tableFields)
    {
        SCOPED_TRACE (table->getName());
        // Repeated words decode to their first index, which holds the same word. The check
        // therefore compares the words written, not the indices.
        for (int i = 0; i < 256; ++i)
        {
            wire::Packet reply {};
            const auto word = table->wordAt (i);
            std::memcpy (&reply[2], &word, 4);
            CompressorParams c;
            c.generation = 2;
            wire::decodeCompressorField (c, field, reply);
            wire::Packet request {};
            wire::encodeCompressorField (c, field, request);
            std::int32_t written = 0;
            std::memcpy (&written, &request[3], 4);
            EXPECT_EQ (written, i == 255 && table->getOrder() == Order::rising ? table->wordAt (255) : word) << "index " << i;
        }
    }
}
