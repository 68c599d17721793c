// Prints what the processing blocks' wire format makes of the requests read from stdin, for the
// oracle check (check_ostrel_wire.py). One request a line, one answer a line:
//   tables                              -> "table NAME ORDER INDEX WORD" for every row of every table
//   field BLOCK FORM FIELD VALUE        -> "HEXBYTES DECODED": the field's value bytes, and the value
//                                          decoded from a reply carrying exactly those bytes
//   decode BLOCK FORM FIELD HEXBYTES    -> "DECODED": the field decoded from a reply with these value bytes
//   number FORM VALUE                   -> "WORD" (FORM toQ31 or to16_16)
//   defaults PRODUCT                    -> "BLOCK FIELD=VALUE ..." for the four factory operations
//   blockwrite35 ENABLED SIX-VALUES FLAG -> "PACKET READ FIELDS...": a first-generation compressor written
//                                          as a whole block to product 35's second channel, and read back
// BLOCK is compressor1, compressor2, gate, exciter or dunmor; FORM q31 or fixed for the gate, compact
// or extended for the exciter and the bass enhancer, "-" otherwise.
#include <devices/records/OstrelFxDefaults.h>
#include <devices/usb/OstrelFx.h>
#include <devices/usb/OstrelFxCodecTable.h>
#include <devices/usb/OstrelFxWireFormat.h>
#include <support/ScriptedHidSystem.h>
#include <support/ScriptedOstrelDevice.h>

#include <BuildSettings.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
namespace wire = OstrelFxWireFormat;

// One record of each block, so that the helpers can pick a record by block name and pass a single
// object around.
struct Records
{
    CompressorParams compressor;
    NoiseGateParams gate;
    VeylaExciterParams exciter;
    DunmorParams dunmor;
};

// Nine significant digits are enough to get the same float back from the text, so the comparison
// with the oracle loses nothing.
std::string number (double v)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.9g", v);
    return buffer;
}

/** The field's value as a number (flags as 0 or 1), or sets it. */
double access (Records& r, const std::string& block, int field, const double* newValue)
{
    // Both lambdas store only when a new value is given, then return what the field holds. A null
    // pointer therefore makes the call a plain read.
    auto flag = [&] (bool& b) { if (newValue) b = *newValue != 0; return b ? 1.0 : 0.0; };
    auto real = [&] (float& f) { if (newValue) f = static_cast<float> (*newValue); return static_cast<double> (f); };

    if (block == "compressor1")
    {
        auto& c = r.compressor;
        // The index is the wire's field number. Entry 0 is null because field 0 is the switch, and
        // field 7 is a flag handled before the array is used, so the array ends at 6. The caller
        // must pass a field from 0 to 7.
        float* floats[] { nullptr, &c.v1ThresholdDb, &c.v1Ratio, &c.v1AttackMs, &c.v1ReleaseS, &c.v1SecondTimeS, &c.v1GainDb };
        return field == 0 ? flag (c.enabled) : field == 7 ? flag (c.v1Flag) : real (*floats[field]);
    }
    if (block == "compressor2")
    {
        auto& c = r.compressor;
        // This generation has five numbers after the switch and no flag, so valid fields are 0 to
        // 5.
        float* floats[] { nullptr, &c.v2ThresholdDb, &c.v2Ratio, &c.v2AttackMs, &c.v2ReleaseMs, &c.v2GainDb };
        return field == 0 ? flag (c.enabled) : real (*floats[field]);
    }
    if (block == "gate")
    {
        auto& g = r.gate;
        float* floats[] { nullptr, &g.thresholdDb, &g.attackMs, &g.holdS, &g.releaseS, &g.rangeDb, &g.hysteresis };
        return field == 0 ? flag (g.enabled) : real (*floats[field]);
    }
    if (block == "exciter")
    {
        auto& e = r.exciter;
        float* floats[] { nullptr, &e.harmonicsPercent, &e.tuneHz, &e.auxByte };
        return field == 0 ? flag (e.enabled) : real (*floats[field]);
    }
    // The bass enhancer is the fallback, so any name not matched above lands here too.
    auto& d = r.dunmor;
    float* floats[] { nullptr, &d.drivePercent, &d.tuneHz, &d.auxByte };
    return field == 0 ? flag (d.enabled) : real (*floats[field]);
}

Records fresh (const std::string& block)
{
    Records r;
    // The compressor codec chooses its set of fields by the record's generation. Both the record
    // to encode and the one to decode into must therefore come from here, or compressor2 would be
    // handled as generation 1.
    r.compressor.generation = block == "compressor2" ? 2 : 1;
    return r;
}

int encode (Records& r, const std::string& block, const std::string& form, int field, wire::Packet& request)
{
    // Any form but the two named ones means fixed or compact. The "-" given for a compressor ends
    // up there, which does no harm because the compressor call takes no form.
    const auto gateForm = form == "q31" ? wire::GateWords::q31 : wire::GateWords::fixed16_16;
    const auto fields = form == "extended" ? wire::EnhancerFields::extended : wire::EnhancerFields::compact;

    if (block == "gate")
        return wire::encodeNoiseGateField (r.gate, field, gateForm, request);
    if (block == "exciter")
        return wire::encodeExciterField (r.exciter, field, fields, request);
    if (block == "dunmor")
        return wire::encodeDunmorField (r.dunmor, field, fields, request);
    // Both compressor names end here, and the generation set by fresh tells them apart.
    return wire::encodeCompressorField (r.compressor, field, request);
}

// Mirrors encode branch for branch. The two must choose the same form for the same arguments, or a
// value would be decoded in another layout than it was encoded in.
void decode (Records& r, const std::string& block, const std::string& form, int field, const wire::Packet& reply)
{
    const auto gateForm = form == "q31" ? wire::GateWords::q31 : wire::GateWords::fixed16_16;
    const auto fields = form == "extended" ? wire::EnhancerFields::extended : wire::EnhancerFields::compact;

    if (block == "gate")
        wire::decodeNoiseGateField (r.gate, field, gateForm, reply);
    else if (block == "exciter")
        wire::decodeExciterField (r.exciter, field, fields, reply);
    else if (block == "dunmor")
        wire::decodeDunmorField (r.dunmor, field, fields, reply);
    else
        wire::decodeCompressorField (r.compressor, field, reply);
}

std::string hex (const wire::Packet& p, int from, int count)
{
    std::string out;
    // Two hex digits and the terminating zero.
    char b[3];
    for (int k = 0; k < count; ++k)
    {
        std::snprintf (b, sizeof (b), "%02x", p[static_cast<std::size_t> (from + k)]);
        out += b;
    }
    // An empty run prints as "-" so that the answer keeps its number of columns when split at
    // spaces.
    return out.empty() ? "-" : out;
}

// The factory operation fills only the set of the generation in force, so two compressor records
// are needed to show both sets.
void printDefaults (int product)
{
    LocalProperty<CompressorParams> first, second;
    // The compressors and the gate start switched on, so the printed flag shows whether the
    // factory operation keeps the switch.
    first.set ([] { CompressorParams c; c.generation = 1; c.enabled = true; return c; }());
    second.set ([] { CompressorParams c; c.generation = 2; c.enabled = true; return c; }());
    LocalProperty<NoiseGateParams> gate ([] { NoiseGateParams g; g.enabled = true; return g; }());
    LocalProperty<VeylaExciterParams> exciter;
    LocalProperty<DunmorParams> dunmor;

    const auto id = static_cast<std::uint16_t> (product);
    OstrelFxDefaults::applyCompressorDefaults (first, id);
    OstrelFxDefaults::applyCompressorDefaults (second, id);
    OstrelFxDefaults::applyNoiseGateDefaults (gate, id);
    OstrelFxDefaults::applyVeylaExciterDefaults (exciter, id);
    OstrelFxDefaults::applyDunmorDefaults (dunmor, id);

    const auto& a = first.get();
    const auto& b = second.get();
    const auto& g = gate.get();
    const auto& e = exciter.get();
    const auto& d = dunmor.get();
    // Each compressor line ends with the threshold of the other generation, which shows whether
    // the set not in force was left alone.
    std::cout << "compressor1 " << a.enabled << ' ' << number (a.v1ThresholdDb) << ' ' << number (a.v1Ratio) << ' '
              << number (a.v1AttackMs) << ' ' << number (a.v1ReleaseS) << ' ' << number (a.v1SecondTimeS) << ' '
              << number (a.v1GainDb) << ' ' << a.v1Flag << ' ' << number (a.v2ThresholdDb) << "\n";
    std::cout << "compressor2 " << b.enabled << ' ' << number (b.v2ThresholdDb) << ' ' << number (b.v2Ratio) << ' '
              << number (b.v2AttackMs) << ' ' << number (b.v2ReleaseMs) << ' ' << number (b.v2GainDb) << ' '
              << number (b.v1ThresholdDb) << "\n";
    std::cout << "gate " << g.enabled << ' ' << number (g.thresholdDb) << ' ' << number (g.attackMs) << ' ' << number (g.holdS)
              << ' ' << number (g.releaseS) << ' ' << number (g.rangeDb) << ' ' << number (g.hysteresis) << "\n";
    std::cout << "exciter " << e.enabled << ' ' << number (e.harmonicsPercent) << ' ' << number (e.tuneHz) << ' '
              << number (e.auxByte) << "\n";
    std::cout << "dunmor " << d.enabled << ' ' << number (d.drivePercent) << ' ' << number (d.tuneHz) << ' '
              << number (d.auxByte) << std::endl;
}
/** Writes a first-generation compressor record through the processing block of a scripted product 35
    on its second channel, prints the set-block request it sent, then reads the block back (the device
    answers with what was written) and prints the record read. */
void printBlockWrite (std::istringstream& in)
{
    CompressorParams c;
    c.generation = 1;
    // The numbers arrive as the switch, threshold, ratio, attack, release, second time, gain and
    // the flag. The order of v matches the assignments below.
    double enabled = 0, flag = 0, v[6] {};
    in >> enabled >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5] >> flag;
    c.enabled = enabled != 0;
    c.v1ThresholdDb = static_cast<float> (v[0]);
    c.v1Ratio = static_cast<float> (v[1]);
    c.v1AttackMs = static_cast<float> (v[2]);
    c.v1ReleaseS = static_cast<float> (v[3]);
    c.v1SecondTimeS = static_cast<float> (v[4]);
    c.v1GainDb = static_cast<float> (v[5]);
    c.v1Flag = flag != 0;

    testsupport::ScriptedHidSystem system;
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = 35;
    d.serialNumber = "DUMP";
    auto& device = system.plug (d);
    testsupport::ScriptedOstrelDevice processing (device, 6);
    // Must be on before the read at the end, as that read gets its answer from the block written
    // here.
    processing.echoWrittenBlocks (true);
    HidDevices registry (system);

    // Index 1 is the second channel, whose compressor is block 4.
    OstrelFx fx (registry, 1);
    fx.active.set (true);
    fx.targetDeviceId.assign (makeHidDeviceId (d.vendorId, d.productId, d.serialNumber));
    // The attach has already sent its read requests; clearing them leaves only the traffic of the
    // set below.
    device.clearLog();
    fx.compressor.set (c);

    const auto writes = processing.writes();
    std::string packet = "-";
    // The packet stays "-" unless exactly one request went out. That also happens when the given
    // record equals the one read at the attach, as there is nothing to send then.
    if (writes.size() == 1)
    {
        packet.clear();
        char b[3];
        for (auto byte : writes[0])
        {
            std::snprintf (b, sizeof (b), "%02x", byte);
            packet += b;
        }
    }

    CompressorParams back;
    // Asks the device again and decodes into a fresh record, so the printed values have passed
    // through the wire and are not the ones put in.
    const bool read = fx.readCompressor (back);
    std::cout << packet << ' ' << read << ' ' << back.enabled << ' ' << number (back.v1ThresholdDb) << ' ' << number (back.v1Ratio) << ' '
              << number (back.v1AttackMs) << ' ' << number (back.v1ReleaseS) << ' ' << number (back.v1SecondTimeS) << ' '
              << number (back.v1GainDb) << ' ' << back.v1Flag << std::endl;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce; // the registry of the block write is a timer
    std::string line;
    // Runs until the input ends. Each answer is flushed, so a process at the other end of a pipe
    // can send one request and wait for its answer. A line with no known command gets none.
    while (std::getline (std::cin, line))
    {
        std::istringstream in (line);
        std::string command;
        in >> command;

        if (command == "tables")
        {
            // Words are printed as eight hex digits, the exact bits, so the check does not depend
            // on how a number is rounded. The output is flushed once, after the last row.
            for (const auto* table : OstrelFxCodecTable::all())
                for (int i = 0; i < OstrelFxCodecTable::size; ++i)
                    std::printf ("table %s %s %d %08x\n", table->getName(),
                                 table->getOrder() == OstrelFxCodecTable::Order::rising ? "rising" : "falling", i,
                                 static_cast<unsigned> (table->wordAt (i)));
            std::fflush (stdout);
        }
        else if (command == "field" || command == "decode")
        {
            std::string block, form, argument;
            int field = 0;
            in >> block >> form >> field >> argument;
            auto records = fresh (block);
            wire::Packet reply {};
            reply[1] = 0x41;

            if (command == "field")
            {
                const double value = std::stod (argument);
                // Puts the number into the record under the same field index that the encoder uses
                // next.
                access (records, block, field, &value);
                wire::Packet request {};
                const int count = encode (records, block, form, field, request);
                // Moves the value bytes from their place in a request to their place in a reply,
                // one byte earlier. The rest of the reply keeps its initial bytes, so a decoder
                // that read beyond the field would show up in the result.
                for (int k = 0; k < count; ++k)
                    reply[static_cast<std::size_t> (wire::replyValueOffset + k)] = request[static_cast<std::size_t> (wire::requestValueOffset + k)];
                std::cout << hex (request, wire::requestValueOffset, count) << ' ';
            }
            else
            {
                // Takes two digits a byte and stops at the end of the packet. A single digit left
                // over is ignored: "0a1" gives just the byte 0a.
                for (std::size_t k = 0; 2 * k + 1 < argument.size() && wire::replyValueOffset + k < reply.size(); ++k)
                    reply[wire::replyValueOffset + k] = static_cast<std::uint8_t> (std::stoi (argument.substr (2 * k, 2), nullptr, 16));
            }

            // A new record, so the printed value can only come from the reply's bytes and not from
            // the value that was encoded.
            auto decoded = fresh (block);
            decode (decoded, block, form, field, reply);
            std::cout << number (access (decoded, block, field, nullptr)) << std::endl;
        }
        else if (command == "number")
        {
            std::string form;
            double value = 0;
            in >> form >> value;
            // Any form other than toQ31 is taken as to16_16.
            const auto word = form == "toQ31" ? wire::toQ31 (value) : wire::to16_16 (value);
            std::printf ("%08x\n", static_cast<unsigned> (word));
            std::fflush (stdout);
        }
        else if (command == "blockwrite35")
        {
            printBlockWrite (in);
        }
        else if (command == "defaults")
        {
            int product = 0;
            in >> product;
            printDefaults (product);
        }
    }
    return 0;
}
