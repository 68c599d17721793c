// Arbitrary get-block and get-field replies of the processing exchange, decoded as every block, field,
// layout and compressor generation: no crash, no undefined behaviour, no read outside the 28-byte reply
// (which sits alone on the heap, so a read past its end is caught).

#include <devices/usb/OstrelFxWireFormat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace wire = OstrelFxWireFormat;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto reply = std::make_unique<wire::Packet>();
    std::memcpy (reply->data(), data, std::min (size, reply->size()));

    for (int generation = 0; generation <= 3; ++generation)
    {
        CompressorParams c;
        c.generation = generation;
        wire::decodeCompressorBlock (c, *reply);
        for (int field = -1; field <= 8; ++field)
            wire::decodeCompressorField (c, field, *reply);
    }

    for (auto form : { wire::GateWords::q31, wire::GateWords::fixed16_16 })
    {
        NoiseGateParams g;
        for (int field = -1; field <= wire::noiseGateFieldCount; ++field)
            wire::decodeNoiseGateField (g, field, form, *reply);
        // A decoded value must survive being written again.
        wire::Packet again {};
        for (int field = 0; field < wire::noiseGateFieldCount; ++field)
            wire::encodeNoiseGateField (g, field, form, again);
    }
    NoiseGateParams gateBlock;
    wire::decodeNoiseGateBlock (gateBlock, *reply);

    for (auto form : { wire::EnhancerFields::compact, wire::EnhancerFields::extended })
    {
        VeylaExciterParams e;
        DunmorParams d;
        for (int field = -1; field <= wire::exciterReadFieldCount; ++field)
        {
            wire::decodeExciterField (e, field, form, *reply);
            wire::decodeDunmorField (d, field, form, *reply);
        }
    }
    VeylaExciterParams exciterBlock;
    wire::decodeExciterBlock (exciterBlock, *reply);
    DunmorParams dunmorBlock;
    wire::decodeDunmorBlock (dunmorBlock, *reply);

    // Whatever a reply held, the fields that come from table searches and bytes stay in their ranges.
    CompressorParams second;
    second.generation = 2;
    for (int field = 1; field < 6; ++field)
        wire::decodeCompressorField (second, field, *reply);
    if (! (second.v2ThresholdDb <= 0.0f && second.v2ThresholdDb >= -60.0f) || ! (second.v2AttackMs >= 0.099f && second.v2AttackMs <= 10.01f)
        || ! (exciterBlock.tuneHz >= 600.0f && exciterBlock.tuneHz <= 5000.0f))
        std::abort();
    return 0;
}
