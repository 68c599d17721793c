/*
 * Tests three knobs, depth, sparkle and punch, that are sent to a microphone as parameters and
 * translated into settings of its processing blocks. A knob change sends its parameter request at
 * once, then wakes a worker that computes the block's record and writes it to the device; the
 * finished record is posted back, so the settings follow while the message loop runs. Tests
 * therefore wait on the loop before they look at translated settings. Parameters and processing
 * can go to two separate devices, which lets one be slow while the other answers.
 */
#include "UsbMicTestSupport.h"

#include <devices/records/OstrelFxDefaults.h>
#include <devices/usb/DepthSparklePunch.h>
#include <devices/usb/OstrelFxCapability.h>
#include <devices/usb/OstrelFxWireFormat.h>
#include <devices/usb/UsbMicParameters.h>

using namespace usbmictest;
namespace wire = OstrelFxWireFormat;

namespace
{
/** A microphone's processing settings bound to a processing block, the way the microphone objects
    own them, with the block attached to its own device. */
struct Processing
{
    // Binding comes before the block is made active and given its target, so whatever those steps
    // change in the block reaches the settings too.
    explicit Processing (MicRig& rig) : fx (rig.registry(), 0)
    {
        bindBothWays (settings.compressor, fx.compressor);
        bindBothWays (settings.noiseGate, fx.noiseGate);
        bindBothWays (settings.veylaExciter, fx.veylaExciter);
        bindBothWays (settings.dunmor, fx.dunmor);
        fx.active = true;
        fx.targetDeviceId = rig.id();
    }

    // The links are cut while both sides still exist; fx is destroyed before settings.
    ~Processing()
    {
        unbindBothWays (settings.compressor, fx.compressor);
        unbindBothWays (settings.noiseGate, fx.noiseGate);
        unbindBothWays (settings.veylaExciter, fx.veylaExciter);
        unbindBothWays (settings.dunmor, fx.dunmor);
    }

    OstrelFxSettings settings;
    OstrelFx fx;
};

// Counts writes to any processing block, unlike bassEnhancerWrites, which also decodes them;
// comparing two counts shows whether a record was sent a second time.
std::size_t processingWrites (MicRig& rig)
{
    std::size_t n = 0;
    for (const auto& r : rig.plugged.device->getWrittenBytes())
        if (r[0] == 4 && (r[2] == 0 || r[2] == 2))
            ++n;
    return n;
}

/** One single-field write of the bass enhancer: its field index and value bytes. */
using FieldWrite = std::pair<int, Bytes>;

/** The write of one field of params as the device would receive it. */
FieldWrite fieldWrite (const DunmorParams& params, int field, wire::EnhancerFields form)
{
    // The expected bytes come from the encoder itself, so they follow the device's compact or
    // extended form; just the value bytes are kept, without the header or the rest of the packet.
    wire::Packet request {};
    const int count = wire::encodeDunmorField (params, field, form, request);
    return { field, Bytes (request.begin() + wire::requestValueOffset, request.begin() + wire::requestValueOffset + count) };
}

/** The bass enhancer's field writes of the first input that reached the device, in order. */
std::vector<FieldWrite> bassEnhancerWrites (MicRig& rig, wire::EnhancerFields form)
{
    constexpr std::uint8_t processingReport = 4, block = 3, setField = 2;
    std::vector<FieldWrite> writes;
    for (const auto& r : rig.plugged.device->getWrittenBytes())
    {
        if (r.size() < 4 || r[0] != processingReport || r[1] != block || r[2] != setField)
            continue;
        const int field = r[3];
        // A default record is encoded only to learn how many value bytes this field has in this
        // form, so padding after them is left out of the comparison.
        const auto count = static_cast<std::size_t> (fieldWrite ({}, field, form).second.size());
        if (r.size() >= 4 + count)
            writes.emplace_back (field, Bytes (r.begin() + 4, r.begin() + 4 + static_cast<long> (count)));
    }
    return writes;
}

struct Enhancers
{
    Enhancers (MicRig& parameters, MicRig& device, int punchWithoutGate)
        : target (parameters.id()), processing (device),
          dsp (parameters.registry(), &target, &processing.settings, &processing.fx, punchWithoutGate)
    {
    }

    // The order of the members matters: dsp is given pointers to the two above it, so it is built
    // last and destroyed first, which ends its worker while they still exist.
    LocalProperty<int> target;
    Processing processing;
    DepthSparklePunch dsp;
};
} // namespace

TEST (DepthSparklePunch, DepthDrivesTheBassEnhancerThroughTheWorker)
{
    MicRig rig (74);
    Enhancers e (rig, rig, 1);
    e.dsp.active = true;
    rig.clearLog();

    e.dsp.depth = 50;
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { { 12, 0, 0, 50 } }));
    const auto& dunmor = e.processing.settings.dunmor;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return dunmor.get().enabled; }, 3000));
    // Drive is nine tenths of the knob: 50 gives 45, as 10 gives 9 and 75 gives 67.5 in the tests
    // below.
    EXPECT_FLOAT_EQ (dunmor.get().drivePercent, 45.0f);
    EXPECT_EQ (e.processing.fx.dunmor.get(), dunmor.get()) << "the block's observable follows";

    // The worker wrote the record; the message thread's copy found the block's cache equal.
    const auto written = processingWrites (rig);
    EXPECT_GT (written, 0u);
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (processingWrites (rig), written);
}

TEST (DepthSparklePunch, PunchSetsCompressorAndGate)
{
    for (const int withoutGate : { 1, 0 })
    {
        SCOPED_TRACE (withoutGate);
        MicRig rig (withoutGate == 1 ? 74 : 84);
        Enhancers e (rig, rig, withoutGate);
        e.dsp.active = true;
        e.dsp.punch = 100;
        const auto& s = e.processing.settings;
        // Gate and compressor are separate records, so the wait asks for the final value of each.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return s.noiseGate.get().rangeDb == -13.0f && s.compressor.get().v2GainDb == 3.0f; }, 3000));
        EXPECT_TRUE (s.compressor.get().enabled);
        EXPECT_FLOAT_EQ (s.compressor.get().v2ThresholdDb, -30.0f);
        EXPECT_FLOAT_EQ (s.compressor.get().v2GainDb, 3.0f);
        // The gate's threshold and range are set in both cases; only its switch depends on
        // punchWithoutGate.
        EXPECT_EQ (s.noiseGate.get().enabled, withoutGate == 0);
        EXPECT_FLOAT_EQ (s.noiseGate.get().thresholdDb, -35.0f);
        EXPECT_FLOAT_EQ (s.noiseGate.get().rangeDb, -13.0f);
    }
}

TEST (DepthSparklePunch, FastMovesReachTheDeviceOnceEachInOrder)
{
    MicRig rig (74), slow (74);
    Enhancers e (rig, slow, 1);
    e.dsp.active = true;
    const auto form = usesCompactOstrelFxFields (slow.registry(), slow.id()) ? wire::EnhancerFields::compact
                                                                             : wire::EnhancerFields::extended;
    auto first = e.processing.settings.dunmor.get();
    // Each processing write now takes long enough for further knob moves to arrive while the
    // worker is held in it.
    slow.mic.setProcessingDelayMs (300);
    slow.clearLog();

    // The knob moves on while the worker writes its first value; the moves collapse into the last.
    e.dsp.depth = 10;
    ASSERT_TRUE (slow.plugged.device->waitForWrites (1, 3000)) << "the worker is inside its first write";
    for (std::uint8_t v : { 20, 30, 40, 50 })
        e.dsp.depth = v;
    ASSERT_TRUE (testsupport::runMessageLoopUntil (
        [&] { return e.processing.settings.dunmor.get().drivePercent == 45.0f; }, 5000));
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (e.dsp.getTranslationCount(), 2) << "the value the worker woke for, then only the last";

    // The records the posts brought back to the message thread went to the device no second time.
    first.enabled = true;
    first.drivePercent = 9.0f;
    auto last = first;
    last.drivePercent = 45.0f;
    // The first record differs from the starting one in the switch, field 0, and the drive, field
    // 1. The second differs from the first in drive alone, so one more write follows.
    EXPECT_EQ (bassEnhancerWrites (slow, form),
               (std::vector<FieldWrite> { fieldWrite (first, 0, form), fieldWrite (first, 1, form), fieldWrite (last, 1, form) }));

    // With advanced processing on, a knob is sent but not translated.
    e.dsp.advancedProcessing = true;
    rig.clearLog();
    e.dsp.sparkle = 60;
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (e.dsp.getTranslationCount(), 2);
    EXPECT_EQ (rig.mic.parameterLog().back(), (Bytes { 12, 0, 1, 60 }));
}

TEST (DepthSparklePunch, AdvancedOffAppliesTheFactoryRecordsAndMovesTheKnobs)
{
    MicRig rig (74);
    // Set before activation, which reads it, so the test starts with advanced processing on.
    rig.mic.setValue (11, 1);
    Enhancers e (rig, rig, 1);
    e.dsp.active = true;
    ASSERT_TRUE (e.dsp.advancedProcessing.get());
    rig.clearLog();

    e.dsp.advancedProcessing = false;
    EXPECT_EQ (rig.mic.parameterLog(),
               (std::vector<Bytes> { { 11, 0, 0 }, { 12, 0, 0, 75 }, { 12, 0, 1, 80 }, { 12, 0, 2, 70 } }));
    EXPECT_EQ (e.dsp.depth.get(), 75);
    EXPECT_EQ (e.dsp.sparkle.get(), 80);
    EXPECT_EQ (e.dsp.punch.get(), 70);

    // Applying the factory values to a copy and finding it unchanged shows they are already in
    // place. This has to come before the loop runs, since the translated punch alters the
    // compressor.
    LocalProperty<CompressorParams> factory { e.processing.settings.compressor.get() };
    OstrelFxDefaults::applyCompressorDefaults (factory, 74);
    EXPECT_EQ (factory.get(), e.processing.settings.compressor.get()) << "factory compressor before the punch lands";

    // 75 and 80 at nine tenths give the awaited 67.5 and 72.
    ASSERT_TRUE (testsupport::runMessageLoopUntil (
        [&] { return e.processing.settings.dunmor.get().drivePercent == 67.5f; }, 3000));
    ASSERT_TRUE (testsupport::runMessageLoopUntil (
        [&] { return e.processing.settings.veylaExciter.get().harmonicsPercent == 72.0f; }, 3000));
}

TEST (DepthSparklePunch, ActivationReadsAllOrNothing)
{
    MicRig rig (84);
    rig.mic.setIndexedValue (0, 5);
    rig.mic.setIndexedValue (1, 6);
    rig.mic.setIndexedValue (2, 7);
    rig.mic.setValue (13, 1);
    Enhancers e (rig, rig, 0);
    rig.clearLog();
    e.dsp.active = true;
    const std::vector<Bytes> reads { { 12, 1, 0, 0 }, { 12, 1, 1, 0 }, { 12, 1, 2, 0 }, { 11, 1, 0 }, { 13, 1, 0 } };
    EXPECT_EQ (rig.mic.parameterLog(), reads) << "nothing is sent back";
    EXPECT_EQ (e.dsp.sparkle.get(), 6);
    EXPECT_TRUE (e.dsp.bypassProcessing.get());

    e.dsp.active = false;
    rig.clearLog();
    e.dsp.depth = 9;
    EXPECT_TRUE (rig.mic.parameterLog().empty()) << "inactive: nothing is sent";

    // Punch would now read 99. Its own request is answered and only the last of the five is
    // refused, so punch staying at 7 shows that the values are applied together or not at all.
    rig.mic.setIndexedValue (2, 99);
    rig.mic.refuse (13);
    e.dsp.active = true;
    EXPECT_EQ (rig.mic.parameterLog(), reads);
    EXPECT_EQ (e.dsp.punch.get(), 7) << "a refused read applies none";
    rig.clearLog();
    e.dsp.bypassProcessing = false;
    EXPECT_EQ (rig.mic.parameterLog(), (std::vector<Bytes> { { 13, 0, 0 } })) << "the handlers connect anyway";
}

TEST (DepthSparklePunch, DestructionWaitsForTheWorkerInsteadOfKillingIt)
{
    MicRig rig (74), silent (74);
    auto e = std::make_unique<Enhancers> (rig, silent, 1);
    e->dsp.active = true;
    silent.mic.setProcessingDelayMs (-1);
    // Activation may already have written something, so the wait is for one write more than now.
    const auto before = silent.plugged.device->getWrittenBytes().size();
    e->dsp.depth = 40;
    ASSERT_TRUE (silent.plugged.device->waitForWrites (before + 1, 2000)) << "the worker is inside its exchange";

    const auto start = std::chrono::steady_clock::now();
    e.reset();
    EXPECT_GE (millisecondsBetween (start, std::chrono::steady_clock::now()), 400) << "waited for the exchange to end";
    EXPECT_TRUE (setUsbMicParameter (silent.registry(), silent.id(), 1, 1)) << "the exchange lock was let go";
}
