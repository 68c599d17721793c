/*
 * Checks that switching a processing block on or off changes the flag alone, and that a switch to
 * the value already held emits nothing unless the record contains a NaN. Each test puts a
 * parameter record in a LocalProperty, attaches an Emissions counter, calls the switch function
 * and then compares the counts with the stored record. The counter must be attached before the
 * first switch, as it cannot see earlier signals.
 */
#include <session/ProcessingBlockSwitches.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** Counts both signals of a block. */
template <typename Block>
struct Emissions
{
    explicit Emissions (LocalProperty<Block>& block)
        : before (block.before.connect ([this] (const Block&) { ++befores; })),
          changed (block.changed.connect ([this] (const Block&) { ++changes; }))
    {
    }

    // The slots write here through this, so the object must stay at one address while connected.
    // The connections are declared later and so are destroyed first.
    int befores = 0, changes = 0;
    sigslot::scoped_connection before, changed;
};
} // namespace

TEST (ProcessingBlockSwitches, CompressorChangesOnlyItsFlagAndAnUnchangedFlagEmitsNothing)
{
    CompressorParams start;
    start.generation = 2;
    start.v2ThresholdDb = -20.0f;
    start.v2ReleaseMs = 40.0f;
    start.v1ReleaseS = 1.5f;
    LocalProperty<CompressorParams> block { start };
    Emissions<CompressorParams> seen (block);

    setCompressorBlockEnabled (block, false);
    EXPECT_EQ (seen.befores + seen.changes, 0) << "already off";

    setCompressorBlockEnabled (block, true);
    EXPECT_EQ (seen.befores, 1);
    EXPECT_EQ (seen.changes, 1);
    EXPECT_TRUE (block.get().enabled);
    EXPECT_EQ (block.get().generation, 2);
    EXPECT_FLOAT_EQ (block.get().v2ThresholdDb, -20.0f);
    EXPECT_FLOAT_EQ (block.get().v2ReleaseMs, 40.0f);
    EXPECT_FLOAT_EQ (block.get().v1ReleaseS, 1.5f) << "the set not in force is carried along";

    setCompressorBlockEnabled (block, true);
    EXPECT_EQ (seen.changes, 1);
}

TEST (ProcessingBlockSwitches, EnhancersChangeOnlyTheirFlag)
{
    LocalProperty<VeylaExciterParams> exciter { VeylaExciterParams { false, 40.0f, 2000.0f, 7.0f } };
    LocalProperty<DunmorParams> bass { DunmorParams { true, 30.0f, 100.0f, 3.0f } };
    Emissions<VeylaExciterParams> exciterSeen (exciter);
    Emissions<DunmorParams> bassSeen (bass);

    setEffectBlockEnabled (bass, true);
    EXPECT_EQ (bassSeen.changes, 0);
    setEffectBlockEnabled (exciter, true);
    setEffectBlockEnabled (bass, false);
    EXPECT_EQ (exciterSeen.changes, 1);
    EXPECT_EQ (bassSeen.changes, 1);
    // Comparing the whole record also catches a change to a field that the switch should leave
    // alone.
    EXPECT_TRUE (exciter.get() == (VeylaExciterParams { true, 40.0f, 2000.0f, 7.0f }));
    EXPECT_TRUE (bass.get() == (DunmorParams { false, 30.0f, 100.0f, 3.0f }));
}

TEST (ProcessingBlockSwitches, AnEnhancerHoldingNaNIsStoredAgainAsItsRecordCompares)
{
    // A NaN never equals itself in these records, so even an unchanged flag is stored and announced.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LocalProperty<DunmorParams> bass { DunmorParams { true, nan, 100.0f, 0.0f } };
    Emissions<DunmorParams> seen (bass);
    setEffectBlockEnabled (bass, true);
    EXPECT_EQ (seen.changes, 1);
    // Only the flag is compared, because a whole-record comparison would fail on the NaN.
    EXPECT_TRUE (bass.get().enabled);
}
