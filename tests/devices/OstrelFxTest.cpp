/*
 * Drives the processing block of a microphone against a scripted HID device and checks the bytes
 * that cross the wire. A test plugs a device, scripts its replies, builds an OstrelFx on the
 * registry and attaches it; attaching reads the blocks into the properties and fills caches of
 * what the device holds. Later changes to a property go out only where they differ from the cache.
 * The replies must be scripted before the attach, since the reads happen inside it, and the log is
 * cleared between steps so that each check sees its own traffic.
 */
#include <devices/usb/OstrelFx.h>
#include <devices/usb/OstrelFxCodecTable.h>
#include <devices/usb/OstrelFxWireFormat.h>
#include <support/ScriptedHidSystem.h>
#include <support/ScriptedOstrelDevice.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using testsupport::Bytes;
using testsupport::ScriptedOstrelDevice;
namespace wire = OstrelFxWireFormat;

namespace
{
/** The value bytes an encoder places from request byte 3, as a field reply carries them from byte 2. */
template <typename Encode>
Bytes fieldBytes (Encode encode)
{
    wire::Packet packet {};
    // The encoder returns how many value bytes it placed, and just that many are taken, so the
    // scripted reply has the length of the field.
    const int count = encode (packet);
    return Bytes (packet.begin() + wire::requestValueOffset, packet.begin() + wire::requestValueOffset + count);
}

// The values lie inside the ranges the codec can carry, so they come back within one wire step of
// what was set.
CompressorParams secondGenerationCompressor()
{
    CompressorParams c;
    c.generation = 2;
    c.enabled = true;
    c.v2ThresholdDb = -20.0f;
    c.v2Ratio = 3.0f;
    c.v2AttackMs = 0.7f;
    c.v2ReleaseMs = 21.0f;
    c.v2GainDb = 2.0f;
    return c;
}

// These records pass the checks made on reading. A record that failed them would be replaced and
// written back, and the tests that expect an attach without writes would break.
const NoiseGateParams plausibleGate { true, -40.0f, 30.0f, 0.1f, 0.2f, -9.0f, 0.2f };
const VeylaExciterParams plausibleExciter { true, 59.0f, 3705.0f, 200.0f };
const DunmorParams plausibleBass { false, 59.0f, 158.0f, 0.0f };

// Members are destroyed in reverse order, so the registry and the scripted processing go before
// the system that owns the device they work on. Each OstrelFx is a local of its test and is gone
// before the registry it refers to.
class OstrelFxTest : public ::testing::Test
{
protected:
    /** Plugs a microphone of the product and firmware (major byte, minor and patch nibbles). */
    void plug (std::uint16_t productId, std::uint16_t version, std::uint8_t reportId = 4)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = productId;
        d.versionNumber = version;
        // The version is part of the serial number, so plugging the same product with two firmware
        // versions in one test gives two different device ids.
        d.serialNumber = "FX" + juce::String (productId) + "-" + juce::String (version);
        device = &system.plug (d);
        processing = std::make_unique<ScriptedOstrelDevice> (*device, reportId);
        // Built after the device is plugged, so that the registry's first scan already finds it.
        registry = std::make_unique<HidDevices> (system);
        id = makeHidDeviceId (d.vendorId, d.productId, d.serialNumber);
    }

    /** Field replies for every block of an indexed device, as they encode the given records. */
    void scriptFields (int channel, const CompressorParams& c, const NoiseGateParams& g, const VeylaExciterParams& e,
                       const DunmorParams& b, wire::EnhancerFields form)
    {
        // Each channel has four consecutive blocks: compressor, gate, exciter and bass enhancer.
        // Channel 0 uses blocks 0 to 3 and channel 1 uses 4 to 7.
        const int base = channel * 4;
        for (int f = 0; f < wire::compressorFieldCount (c.generation); ++f)
            processing->setFieldReply (base, f, fieldBytes ([&] (wire::Packet& p) { return wire::encodeCompressorField (c, f, p); }));
        for (int f = 0; f < wire::noiseGateFieldCount; ++f)
            processing->setFieldReply (base + 1, f, fieldBytes ([&] (wire::Packet& p) { return wire::encodeNoiseGateField (g, f, wire::GateWords::q31, p); }));
        for (int f = 0; f < wire::exciterFieldCount; ++f)
            processing->setFieldReply (base + 2, f, fieldBytes ([&] (wire::Packet& p) { return wire::encodeExciterField (e, f, form, p); }));
        // The auxByte of the exciter is read as field 3 and is scripted as its raw byte, not
        // through the encoder.
        processing->setFieldReply (base + 2, 3, { static_cast<std::uint8_t> (e.auxByte) });
        for (int f = 0; f < wire::dunmorFieldCount; ++f)
            processing->setFieldReply (base + 3, f, fieldBytes ([&] (wire::Packet& p) { return wire::encodeDunmorField (b, f, form, p); }));
    }

    // Switching on comes first, because a target that arrives while the block is inactive attaches
    // nothing. The assign then starts the attach, and it does so even when the id is the one
    // already held.
    void attach (OstrelFx& fx)
    {
        fx.active.set (true);
        fx.targetDeviceId.assign (id);
    }

    testsupport::ScriptedHidSystem system;
    testsupport::ScriptedHidDevice* device = nullptr;
    std::unique_ptr<ScriptedOstrelDevice> processing;
    std::unique_ptr<HidDevices> registry;
    int id = 0;
};
} // namespace

// Records are set both before and after the attach, so neither the attach itself nor a later
// change may reach this product and firmware.
TEST_F (OstrelFxTest, DeviceWithoutProcessingIsNeverAsked)
{
    plug (21, 0x0118);
    OstrelFx fx (*registry, 0);
    VeylaExciterParams mine { true, 10.0f, 1000.0f, 0.0f };
    fx.veylaExciter.set (mine);

    attach (fx);
    fx.veylaExciter.set ({ true, 20.0f, 1000.0f, 0.0f });

    EXPECT_TRUE (device->getWrittenBytes().empty());
    EXPECT_EQ (device->getOpenCount(), 1) << "opened once by the registry's scan, not claimed";
}

TEST_F (OstrelFxTest, IndexedDeviceIsReadFieldByFieldAndWritesOnlyWhatChanged)
{
    plug (51, 0x0100);
    scriptFields (0, secondGenerationCompressor(), plausibleGate, plausibleExciter, plausibleBass, wire::EnhancerFields::extended);
    OstrelFx fx (*registry, 0);
    attach (fx);

    // Read: 6 compressor, 7 gate, 4 exciter and 3 bass-enhancer fields, nothing written back.
    const auto reads = processing->requests();
    ASSERT_EQ (reads.size(), 20u);
    // A request starts with block, operation and field, so this asks for field 0 of block 0 with
    // operation 3.
    EXPECT_EQ (reads[0], (Bytes { 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    // The last read is field 2 of block 3, the third and last bass-enhancer field, which confirms
    // that blocks are read in order.
    EXPECT_EQ (reads[19][0], 3);
    EXPECT_EQ (reads[19][2], 2);
    EXPECT_TRUE (processing->writes().empty());
    EXPECT_EQ (fx.compressor.get().generation, 2);
    EXPECT_TRUE (fx.compressor.get().enabled);
    // The tolerance is one step of a byte spread over 60 dB, about 0.24 dB, because the value read
    // back is the nearest one the wire can carry, not the exact -20.
    EXPECT_NEAR (fx.compressor.get().v2ThresholdDb, -20.0f, 60.0 / 255);
    EXPECT_NEAR (fx.noiseGate.get().holdS, 0.1f, 1e-6);
    EXPECT_NEAR (fx.veylaExciter.get().tuneHz, 3705.0f, 4400.0 / 255);
    EXPECT_EQ (fx.veylaExciter.get().auxByte, 200.0f);

    // Only the exciter's tune: one set field of field 2; the same value again sends nothing.
    device->clearLog();
    auto exciter = fx.veylaExciter.get();
    exciter.tuneHz = 5000.0f;
    fx.veylaExciter.set (exciter);
    auto writes = processing->writes();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (Bytes (writes[0].begin(), writes[0].begin() + 3), (Bytes { 2, 2, 2 }));
    // The tune's position byte follows eight other value bytes, so it sits at 3 + 8 = 11. 5000 Hz
    // is the top of the range and gives 255.
    EXPECT_EQ (writes[0][11], 255);
    EXPECT_EQ (device->getWrittenBytes()[0][0], 4) << "on report 4";
    // The writer runs again with an unchanged record; the comparison with the cache is what keeps
    // it silent.
    fx.veylaExciter.notify();
    EXPECT_EQ (processing->writes().size(), 1u);

    // Two compressor fields: both go out in one buffer, and the ratio's packet keeps the bytes of the
    // threshold's word after its own byte.
    device->clearLog();
    auto c = fx.compressor.get();
    c.v2ThresholdDb = -60.0f;
    c.v2Ratio = 4.5f;
    fx.compressor.set (c);
    writes = processing->writes();
    ASSERT_EQ (writes.size(), 2u);
    EXPECT_EQ (Bytes (writes[0].begin(), writes[0].begin() + 7), (Bytes { 0, 2, 1, 0x00, 0x00, 0xFD, 0x7F }));
    // The ratio's single byte replaces the first byte of the threshold's word at index 3, and
    // indexes 4 to 6 still hold 00 FD 7F from the packet before. The fields of one write therefore
    // share a buffer that is not zeroed in between.
    EXPECT_EQ (Bytes (writes[1].begin(), writes[1].begin() + 7), (Bytes { 0, 2, 2, 255, 0x00, 0xFD, 0x7F }));

    // A compressor record of generation 0 sends nothing.
    device->clearLog();
    // True means that nothing failed, not that something was sent: with generation 0 there is no
    // field to write.
    EXPECT_TRUE (fx.writeCompressor (CompressorParams {}));
    EXPECT_TRUE (device->getWrittenBytes().empty());
}

TEST_F (OstrelFxTest, FirmwareChoosesCompactOrExtendedValues)
{
    struct Case { std::uint16_t version; Bytes fieldOne; };
    // 80 percent of 255 is 204, the position byte that both forms carry.
    const auto b = static_cast<std::uint8_t> (80.0 / 100.0 * 255.0);
    std::uint8_t word[4];
    const auto driveWord = OstrelFxCodecTable::drive().wordAt (b);
    std::memcpy (word, &driveWord, 4);

    // The compact form puts the position byte straight after the three header bytes. The extended
    // form puts the four-byte word from the drive table first and the position byte behind it, at
    // index 7. The two versions differ by one patch step, which pins the switch-over between
    // 0x0104 and 0x0105.
    for (const auto& c : { Case { 0x0104, { 2, 2, 1, b, 0, 0, 0, 0 } }, Case { 0x0105, { 2, 2, 1, word[0], word[1], word[2], word[3], b } } })
    {
        SCOPED_TRACE (c.version);
        plug (28, c.version);
        scriptFields (0, secondGenerationCompressor(), plausibleGate, plausibleExciter, plausibleBass,
                      c.version == 0x0104 ? wire::EnhancerFields::compact : wire::EnhancerFields::extended);
        OstrelFx fx (*registry, 0);
        attach (fx);
        EXPECT_NEAR (fx.veylaExciter.get().harmonicsPercent, 59.0f, 100.0 / 255);
        ASSERT_TRUE (processing->writes().empty());

        auto e = fx.veylaExciter.get();
        e.harmonicsPercent = 80.0f;
        fx.veylaExciter.set (e);
        const auto writes = processing->writes();
        ASSERT_EQ (writes.size(), 1u);
        EXPECT_EQ (Bytes (writes[0].begin(), writes[0].begin() + 8), c.fieldOne);
    }
}

// One hold time of 3 s is enough to reject the whole gate record. The plausible fields are not
// kept either: all seven take factory values and go to the device.
TEST_F (OstrelFxTest, GateTimesOutOfRangeAreReplacedByTheFactoryGateSwitchedOff)
{
    plug (51, 0x0100);
    auto gate = plausibleGate;
    gate.holdS = 3.0f;
    scriptFields (0, secondGenerationCompressor(), gate, plausibleExciter, plausibleBass, wire::EnhancerFields::extended);
    OstrelFx fx (*registry, 0);
    attach (fx);

    const NoiseGateParams factory { false, -40.0f, 30.0f, 0.05f, 0.2f, -9.0f, 0.2f };
    // Exact equality works here because the property takes the factory record itself, not values
    // decoded from the wire.
    EXPECT_EQ (fx.noiseGate.get(), factory);

    const auto writes = processing->writes();
    ASSERT_EQ (writes.size(), 7u) << "every gate field, the cache being empty";
    for (int f = 0; f < 7; ++f)
    {
        EXPECT_EQ (writes[static_cast<std::size_t> (f)][0], 1);
        EXPECT_EQ (writes[static_cast<std::size_t> (f)][2], f);
    }
    EXPECT_EQ (writes[0][3], 0) << "enabled 0";
    wire::Packet reply {};
    // Request values start at byte 3 and reply values at byte 2, so the hold word moves down by
    // one before the reply decoder can read it.
    std::copy (writes[3].begin() + 3, writes[3].begin() + 7, reply.begin() + 2);
    NoiseGateParams hold;
    wire::decodeNoiseGateField (hold, 3, wire::GateWords::q31, reply);
    EXPECT_NEAR (hold.holdS, 0.05f, 1e-6);

    device->clearLog();
    fx.noiseGate.set (factory);
    EXPECT_TRUE (processing->writes().empty()) << "the cache holds the factory gate";
}

TEST_F (OstrelFxTest, FailedReadLeavesLaterBlocksUnreadAndWritersConnected)
{
    plug (51, 0x0100);
    scriptFields (0, secondGenerationCompressor(), plausibleGate, plausibleExciter, plausibleBass, wire::EnhancerFields::extended);
    // Only field 4 of the gate is refused, so the gate's first four fields are answered before the
    // read fails.
    processing->refuse (1, ScriptedOstrelDevice::getField, 4);
    OstrelFx fx (*registry, 0);
    const VeylaExciterParams before { false, 1.0f, 700.0f, 0.0f };
    // Set before the attach, so it sends nothing, and it must survive because the exciter is not
    // reached.
    fx.veylaExciter.set (before);
    attach (fx);

    EXPECT_EQ (fx.compressor.get().generation, 2) << "read before the failure";
    // The fields answered before the refusal are dropped; a block reaches its property only when
    // it has been read completely.
    EXPECT_EQ (fx.noiseGate.get(), NoiseGateParams {});
    EXPECT_EQ (fx.veylaExciter.get(), before);
    for (const auto& r : processing->requests())
        EXPECT_LE (r[0], 1) << "no exciter or bass-enhancer request";

    // The writers are connected: with nothing read into the gate's cache, every field goes out.
    device->clearLog();
    fx.noiseGate.set (plausibleGate);
    EXPECT_EQ (processing->writes().size(), 7u);
    device->clearLog();
    auto e = before;
    e.tuneHz = 800.0f;
    fx.veylaExciter.set (e);
    // Only the tune changed, but with an empty cache every writable field counts as changed. Four
    // fields are read and three written, as auxByte is not sent field by field.
    EXPECT_EQ (processing->writes().size(), 3u);
}

TEST_F (OstrelFxTest, FirstChangeAfterAttachSendsOnlyThatFieldAndAFailedWriteIsSentAgain)
{
    plug (51, 0x0100);
    scriptFields (0, secondGenerationCompressor(), plausibleGate, plausibleExciter, plausibleBass, wire::EnhancerFields::extended);
    OstrelFx fx (*registry, 0);
    attach (fx);
    device->clearLog();

    auto c = fx.compressor.get();
    c.v2GainDb = 9.0f;
    fx.compressor.set (c);
    auto writes = processing->writes();
    ASSERT_EQ (writes.size(), 1u);
    // Field 5 is the make-up gain, the last of the six; the attach filled the cache with the other
    // five.
    EXPECT_EQ (writes[0][2], 5);

    // A refused field ends the write; the cache keeps the device's value, so it goes out again.
    processing->refuse (0, ScriptedOstrelDevice::setField, 4);
    device->clearLog();
    c.v2AttackMs = 10.0f;
    c.v2ReleaseMs = 200.0f;
    EXPECT_FALSE (fx.writeCompressor (c));
    writes = processing->writes();
    ASSERT_EQ (writes.size(), 2u);
    // Attack is field 3 and goes out first; release is field 4 and is the one refused.
    EXPECT_EQ (writes[1][2], 4);
    device->clearLog();
    // The refusal is still in force, so the call fails again. Attack is repeated although the
    // device accepted it, because a write that fails midway leaves the cache as it was.
    EXPECT_FALSE (fx.writeCompressor (c));
    EXPECT_EQ (processing->writes().size(), 2u) << "attack again, then the refused release";
}

TEST_F (OstrelFxTest, InactiveBlockIgnoresTargetsAndEveryForwardReattaches)
{
    plug (51, 0x0100);
    scriptFields (0, secondGenerationCompressor(), plausibleGate, plausibleExciter, plausibleBass, wire::EnhancerFields::extended);
    OstrelFx fx (*registry, 0);

    fx.targetDeviceId.assign (id);
    EXPECT_TRUE (device->getWrittenBytes().empty()) << "inactive";

    fx.active.set (true);
    EXPECT_EQ (processing->requests().size(), 20u);

    // Forwarding the same id again re-attaches: the caches are emptied and the blocks read again.
    device->clearLog();
    fx.targetDeviceId.assign (id);
    EXPECT_EQ (processing->requests().size(), 20u);
    EXPECT_TRUE (processing->writes().empty());

    device->clearLog();
    // Switching off must drop the attachment but keep the target id, or switching on again would
    // have nothing to read from.
    fx.active.set (false);
    fx.active.set (true);
    EXPECT_EQ (processing->requests().size(), 20u) << "switching on attaches to the id it holds";

    device->clearLog();
    fx.active.set (false);
    // The id changes and returns while the block is off. Neither that nor the record change
    // afterwards may produce traffic.
    fx.targetDeviceId.set (-1);
    fx.targetDeviceId.assign (id);
    auto e = fx.veylaExciter.get();
    e.tuneHz = 800.0f;
    fx.veylaExciter.set (e);
    EXPECT_TRUE (device->getWrittenBytes().empty());
}

TEST_F (OstrelFxTest, WholeBlockDeviceOnTheSecondChannel)
{
    plug (35, 0x0100, 6);
    processing->echoWrittenBlocks (true);
    Bytes gateImage (25, 0);
    {
        wire::Packet p {};
        wire::encodeNoiseGateBlock (plausibleGate, p);
        // A whole block has no field byte, so its image starts at request byte 2, one earlier than
        // a field's value. The gate image takes bytes 2 to 26, which is 25 bytes.
        std::copy (p.begin() + 2, p.begin() + 27, gateImage.begin());
    }
    processing->setBlockReply (5, gateImage);
    // An enhancer image is the switch, the drive or harmonics byte, the tune byte and auxByte. A
    // byte of 150 reads as 150 / 255 * 100, about 58.8 percent.
    processing->setBlockReply (6, { 1, 150, 180, 200 });
    processing->setBlockReply (7, { 1, 150, 99, 42 });

    OstrelFx fx (*registry, 1);
    attach (fx);

    const auto reads = processing->requests();
    ASSERT_EQ (reads.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (Bytes (reads[static_cast<std::size_t> (k)].begin(), reads[static_cast<std::size_t> (k)].begin() + 3),
                   (Bytes { static_cast<std::uint8_t> (4 + k), 1, 0 }));
    EXPECT_EQ (fx.compressor.get().generation, 1);
    EXPECT_EQ (fx.dunmor.get().auxByte, 0.0f) << "never read";
    EXPECT_EQ (fx.veylaExciter.get().auxByte, 200.0f);
    EXPECT_NEAR (fx.noiseGate.get().thresholdDb, -40.0f, 0.2);

    // The same record sends nothing; a change sends the whole image.
    device->clearLog();
    // The record just read encodes to the image in the cache, so decoding and encoding again must
    // give identical bytes for this to stay silent.
    fx.writeNoiseGate (fx.noiseGate.get());
    EXPECT_TRUE (processing->writes().empty());
    auto b = fx.dunmor.get();
    b.tuneHz = 312.0f;
    b.auxByte = 110.0f;
    fx.dunmor.set (b);
    const auto writes = processing->writes();
    ASSERT_EQ (writes.size(), 1u);
    // Block 7, operation 0, then the image: switch 1, drive 150 unchanged from the read, tune 255
    // for 312 Hz at the top of its range, and auxByte 110 as a raw byte. It is sent here although
    // a read does not take it over.
    EXPECT_EQ (Bytes (writes[0].begin(), writes[0].begin() + 6), (Bytes { 7, 0, 1, 150, 255, 110 }));

    // A second-generation compressor has no image to write.
    device->clearLog();
    auto second = secondGenerationCompressor();
    // This device takes only first-generation images, so the call succeeds without sending.
    EXPECT_TRUE (fx.writeCompressor (second));
    EXPECT_TRUE (device->getWrittenBytes().empty());
}

TEST_F (OstrelFxTest, WritersMayRunOnAnotherThreadWhileTheBlocksAreRead)
{
    // The enhancer worker runs the writers on its own thread; the caches they share with the reads
    // are locked (this test is for ThreadSanitizer).
    plug (51, 0x0100);
    scriptFields (0, secondGenerationCompressor(), plausibleGate, plausibleExciter, plausibleBass, wire::EnhancerFields::extended);
    OstrelFx fx (*registry, 0);
    attach (fx);

    std::atomic<int> failures { 0 };
    std::thread worker ([&]
    {
        for (int k = 0; k < 20; ++k)
        {
            auto e = plausibleExciter;
            // The tune runs from 1000 to 2900 Hz and is new in each round, so each call has
            // something to send and really touches the shared cache.
            e.tuneHz = 1000.0f + 100.0f * static_cast<float> (k);
            if (! fx.writeVeylaExciter (e))
                ++failures;
        }
    });
    for (int k = 0; k < 5; ++k)
        fx.pollAll();
    // The join comes before the count is read and before fx is destroyed, since the worker uses
    // both by reference.
    worker.join();

    EXPECT_EQ (failures.load(), 0);
}
