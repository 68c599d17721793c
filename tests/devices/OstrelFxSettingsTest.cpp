/*
 * Checks when setting a processing record counts as a change, and what the factory defaults and a
 * two-way binding make of that rule. Counted objects connect to a property and count its
 * notifications, and the tests then set records or apply defaults and compare the counts. Counters
 * are put back to 0 after the set-up steps, so a check sees just the operations that follow.
 */
#include <devices/records/OstrelFxDefaults.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Counts notifications from the moment it is constructed. The connected lambda holds this object's
// address, so a copy would not receive the counts, and the property must outlive its use here.
template <typename T>
struct Counted
{
    LocalProperty<T>& prop;
    int changes = 0;
    explicit Counted (LocalProperty<T>& p) : prop (p)
    {
        prop.changed.connect ([this] (const T&) { ++changes; });
    }
};

// NaN is unequal even to itself, so a record with it in a compared field differs from its own
// copy.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (CompressorParams, GenerationOfTheNewValueChoosesTheComparedFields)
{
    CompressorParams stored;
    stored.generation = 2;
    stored.v2ThresholdDb = -20;

    struct Case
    {
        const char* label;
        CompressorParams incoming;
        bool differs;
    };

    auto with = [&] (auto change) {
        auto p = stored;
        change (p);
        return p;
    };

    // Each row starts from a copy of the stored record and alters one field. With generation 2 in
    // force, v1ThresholdDb going to -5 is ignored, while v2ThresholdDb going from -20 to -21
    // counts.
    const Case cases[] = {
        { "first-generation field only", with ([] (auto& p) { p.v1ThresholdDb = -5; }), false },
        { "second-generation field", with ([] (auto& p) { p.v2ThresholdDb = -21; }), true },
        { "enabled", with ([] (auto& p) { p.enabled = true; }), true },
        { "new generation 0, stored 2", with ([] (auto& p) { p.generation = 0; }), true },
        { "unknown generation", with ([] (auto& p) { p.generation = 7; }), true },
        { "NaN in a compared field", with ([] (auto& p) { p.v2Ratio = notANumber; }), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (c.incoming.differsFrom (stored), c.differs);

        // A fresh property per case starts from the stored record, so the count can be checked as
        // exactly 0 or 1.
        LocalProperty<CompressorParams> prop (stored);
        Counted<CompressorParams> counted (prop);
        prop.set (c.incoming);
        EXPECT_EQ (counted.changes, c.differs ? 1 : 0);
    }

    // generation 0 compares only the switch
    CompressorParams zero, zeroOther;
    zeroOther.v1Ratio = 9;
    EXPECT_FALSE (zeroOther.differsFrom (zero));
}

TEST (OstrelFxDefaults, FactorySettingsKeepTheSwitchAndNotifyOnce)
{
    OstrelFxSettings fx;
    Counted<CompressorParams> comp (fx.compressor);
    Counted<NoiseGateParams> gate (fx.noiseGate);

    auto p = fx.compressor.value;
    p.generation = 2;
    p.enabled = true;
    fx.compressor.set (p);
    comp.changes = 0;

    // Applied twice on purpose: the second call finds the factory values already in place, so the
    // count stays at 1.
    OstrelFxDefaults::applyCompressorDefaults (fx.compressor, 51);
    OstrelFxDefaults::applyCompressorDefaults (fx.compressor, 51);
    EXPECT_EQ (comp.changes, 1);
    EXPECT_TRUE (fx.compressor.value.enabled);
    EXPECT_EQ (fx.compressor.value.v2ThresholdDb, -25.0f);
    EXPECT_EQ (fx.compressor.value.v2GainDb, 3.0f);
    EXPECT_EQ (fx.compressor.value.v1ThresholdDb, 0.0f); // the set not in force stays

    comp.changes = 0;
    OstrelFxDefaults::applyCompressorDefaults (fx.compressor, 26); // no second-generation row for 26
    EXPECT_EQ (comp.changes, 0);

    // Zeros everywhere but the switch make sure that the factory values differ from the record,
    // while the switch, being on, shows whether it is kept.
    fx.noiseGate.set ({ true, 0, 0, 0, 0, 0, 0 });
    gate.changes = 0;
    OstrelFxDefaults::applyNoiseGateDefaults (fx.noiseGate, 21); // any other product
    OstrelFxDefaults::applyNoiseGateDefaults (fx.noiseGate, 21);
    EXPECT_EQ (gate.changes, 1);
    EXPECT_TRUE (fx.noiseGate.value.enabled);
    EXPECT_EQ (fx.noiseGate.value.thresholdDb, -42.0f);
    EXPECT_EQ (fx.noiseGate.value.hysteresis, 0.5f);

    OstrelFxDefaults::applyVeylaExciterDefaults (fx.veylaExciter, 76);
    EXPECT_FLOAT_EQ (fx.veylaExciter.value.harmonicsPercent, 66.6f);
    EXPECT_EQ (fx.veylaExciter.value.auxByte, 200.0f);
    OstrelFxDefaults::applyDunmorDefaults (fx.dunmor, 21);
    EXPECT_EQ (fx.dunmor.value.auxByte, 220.0f);
    EXPECT_EQ (fx.dunmor.value.tuneHz, 131.0f);
}

TEST (OstrelFxDefaults, GenerationZeroCompressorNeverChanges)
{
    // A default record has generation 0, so neither set of compressor values is in force and no
    // product number may alter it.
    for (std::uint16_t pid : { 0, 21, 26, 28, 35, 51, 58, 60, 74, 84, 999 })
    {
        SCOPED_TRACE (pid);
        LocalProperty<CompressorParams> prop;
        Counted<CompressorParams> counted (prop);
        OstrelFxDefaults::applyCompressorDefaults (prop, pid);
        EXPECT_EQ (counted.changes, 0);
        EXPECT_EQ (prop.value.v1ThresholdDb, 0.0f);
    }
}

TEST (OstrelFxSettings, NaNRecordThroughATwoWayBindingSettles)
{
    OstrelFxSettings a, b;
    bindBothWays (a.noiseGate, b.noiseGate);

    NoiseGateParams withNaN;
    withNaN.thresholdDb = notANumber;
    a.noiseGate.set (withNaN); // would recurse without end if the binding compared NaN as different
    EXPECT_TRUE (std::isnan (b.noiseGate.value.thresholdDb));

    // a plain set of the same NaN record still counts as a change
    Counted<NoiseGateParams> counted (a.noiseGate);
    // At least one, not exactly one: the binding is still in place and may pass the value back to
    // this property.
    a.noiseGate.set (withNaN);
    EXPECT_GE (counted.changes, 1);
}
