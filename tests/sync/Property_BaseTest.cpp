/*
 * Exercises an observable value: when setting it emits, in what order its two signals fire, and
 * how bindings pass a value between properties. Most checks wrap a property in Watched, which
 * counts both signals, and compare the counts after a set, assign or notify. The key distinction
 * is that set compares first and stays silent on equal values, while assign announces regardless;
 * the binding tests depend on it.
 */
#include <sync/AudioBufferPropertyEquality.h>
#include <sync/Property_Base.h>

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Counts emissions of both signals. The slots capture `this`, so an instance has to stay where it
// was constructed.
template <typename T>
struct Watched
{
    LocalProperty<T> prop;
    int befores = 0;
    int changes = 0;

    explicit Watched (T initial) : prop (initial)
    {
        prop.before.connect ([this] (T) { ++befores; });
        prop.changed.connect ([this] (T) { ++changes; });
    }
};

/** Sets `next` over `initial` and reports whether both signals fired once (true) or not at all (false). */
template <typename T>
bool setEmits (T initial, T next)
{
    // The initial value goes in through the constructor, before the slots are connected, so only
    // the set below can be counted.
    Watched<T> w (initial);
    w.prop.set (next);
    EXPECT_EQ (w.befores, w.changes);
    EXPECT_LE (w.changes, 1);
    return w.changes == 1;
}

const float nanF = std::numeric_limits<float>::quiet_NaN();
const double nanD = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST (Property_Base, SetEmitsOnlyWhenTheValueDiffers)
{
    struct Case
    {
        const char* label;
        bool emits;
        bool expected;
    };

    // Equality is that of the type's own operator: NaN differs from itself and therefore emits
    // each time, while -0 equals +0 and stays silent, leaving the stored sign as it was. The
    // setEmits calls run while this table is being built; the loop only compares their results.
    const Case cases[] = {
        { "int equal", setEmits (3, 3), false },
        { "int differs", setEmits (3, 4), true },
        { "bool equal", setEmits (true, true), false },
        { "float NaN over NaN", setEmits (nanF, nanF), true },
        { "double NaN over NaN", setEmits (nanD, nanD), true },
        { "float NaN over 1", setEmits (1.0f, nanF), true },
        { "float -0 over +0", setEmits (0.0f, -0.0f), false },
        { "double -0 over +0", setEmits (0.0, -0.0), false },
        { "text differs in case", setEmits (juce::String ("Mic"), juce::String ("mic")), true },
        { "same text", setEmits (juce::String ("Mic"), juce::String ("Mic")), false },
        { "colour same ARGB", setEmits (juce::Colour (0xff112233), juce::Colour (0xff112233)), false },
        { "colour alpha differs", setEmits (juce::Colour (0xff112233), juce::Colour (0x00112233)), true },
        { "string array equal", setEmits (juce::StringArray { "a", "b" }, juce::StringArray { "a", "b" }), false },
        { "string array longer", setEmits (juce::StringArray { "a" }, juce::StringArray { "a", "b" }), true },
        { "int vector equal", setEmits (std::vector<int> { 1, 2 }, std::vector<int> { 1, 2 }), false },
        { "int vector differs", setEmits (std::vector<int> { 1, 2 }, std::vector<int> { 2, 1 }), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (c.emits, c.expected);
    }
}

TEST (Property_Base, StringPairArrayUsesJuceEquality)
{
    // The same pairs are inserted in opposite order, and that must count as equal; only the
    // changed value for k1 makes a difference.
    juce::StringPairArray a, b;
    a.set ("k1", "v1");
    a.set ("k2", "v2");
    b.set ("k2", "v2");
    b.set ("k1", "v1");
    EXPECT_FALSE (setEmits (a, b));

    b.set ("k1", "other");
    EXPECT_TRUE (setEmits (a, b));
}

TEST (Property_Base, AudioBufferEqualsOnlyItself)
{
    // Buffers are compared by identity, not by samples, so setting another buffer of the same
    // shape counts as a change.
    LocalProperty<juce::AudioBuffer<float>> prop (juce::AudioBuffer<float> (2, 16));
    int changes = 0;
    prop.changed.connect ([&] (const juce::AudioBuffer<float>&) { ++changes; });

    prop.set (prop.value);                       // the stored buffer itself
    EXPECT_EQ (changes, 0);

    prop.set (juce::AudioBuffer<float> (2, 16)); // same shape, other samples
    EXPECT_EQ (changes, 1);
}

TEST (Property_Base, BeforeSeesOldValueAndChangedSeesNewOne)
{
    LocalProperty<int> prop (1);
    // Both signals carry the new value as argument. Only the stored value tells them apart: 1
    // while `before` runs, 5 once `changed` runs.
    std::vector<std::pair<int, int>> seen; // (stored value, signal argument)
    prop.before.connect ([&] (int v) { seen.emplace_back (prop.value, v); });
    prop.changed.connect ([&] (int v) { seen.emplace_back (prop.value, v); });

    prop.set (5);
    EXPECT_EQ (seen, (std::vector<std::pair<int, int>> { { 1, 5 }, { 5, 5 } }));
}

TEST (Property_Base, BlockedSlotIsSkippedAndBlockedSignalStillStores)
{
    LocalProperty<int> prop (0);
    int a = 0, b = 0;
    auto ca = prop.changed.connect ([&] (int) { ++a; });
    prop.changed.connect ([&] (int) { ++b; });

    // Blocking the connection silences one slot, so b still counts; blocking the signal further
    // down silences them all, yet the value is stored either way.
    ca.block();
    prop.set (1);
    EXPECT_EQ (prop.value, 1);
    EXPECT_EQ (a, 0);
    EXPECT_EQ (b, 1);

    prop.changed.block();
    prop.set (2);
    EXPECT_EQ (prop.value, 2);
    EXPECT_EQ (b, 1);
}

TEST (Property_Base, AssignAndNotifyEmitWithoutComparing)
{
    Watched<int> w (4);
    // Each of the two calls fires both signals although the value stays 4, which gives two of
    // each.
    w.prop.assign (4);
    w.prop.notify();
    EXPECT_EQ (w.befores, 2);
    EXPECT_EQ (w.changes, 2);
    EXPECT_EQ (w.prop.value, 4);
}

TEST (Property_Base, BindToPullsOnceThenFollowsThroughAssign)
{
    LocalProperty<double> source (2.0);
    Watched<double> target (2.0);

    // Binding copies the source's value into the target through a comparison, so equal values make
    // no noise here; the bool pair at the end shows the differing case.
    source.bindTo (target.prop);
    EXPECT_EQ (target.changes, 0); // already equal: nothing at bind time

    source.set (3.0);
    EXPECT_EQ (target.prop.value, 3.0);
    EXPECT_EQ (target.changes, 1);

    // assign on the way: a target that already holds the new value still announces it
    target.prop.set (4.0);
    target.changes = 0;
    source.set (4.0);
    EXPECT_EQ (target.changes, 1);

    LocalProperty<bool> s2 (true);
    Watched<bool> t2 (false);
    s2.bindTo (t2.prop);
    EXPECT_TRUE (t2.prop.value);
    EXPECT_EQ (t2.changes, 1);
}

TEST (Property_Base, BindBothWaysAnnouncesAsTheBindingIsWritten)
{
    Watched<int> a (1), b (2);
    // The first property wins at bind time: b takes 1 from a and announces it, while a hears
    // nothing.
    bindBothWays (a.prop, b.prop);
    EXPECT_EQ (b.prop.value, 1);
    EXPECT_EQ (b.changes, 1);
    EXPECT_EQ (a.changes, 0);

    a.changes = b.changes = 0;
    // Setting a to 10 announces it and sets b, whose announcement assigns 10 back to a. That
    // assign makes a announce again, but setting b to 10 once more finds it equal, and the loop
    // ends.
    a.prop.set (10); // comes back to a through assign: a hears it twice
    EXPECT_EQ (a.prop.value, 10);
    EXPECT_EQ (b.prop.value, 10);
    EXPECT_EQ (a.changes, 2);
    EXPECT_EQ (b.changes, 1);

    a.changes = b.changes = 0;
    // Starting from b needs one round only: a is assigned 20 and announces it, and the set back on
    // b finds the value already there.
    b.prop.set (20);
    EXPECT_EQ (a.prop.value, 20);
    EXPECT_EQ (a.changes, 1);
    EXPECT_EQ (b.changes, 1);

    unbindBothWays (a.prop, b.prop);
    a.prop.set (30);
    b.prop.set (40);
    EXPECT_EQ (a.prop.value, 30);
    EXPECT_EQ (b.prop.value, 40);
    // The one slot left on each side is the counter from Watched, so unbinding took away its own
    // slots and no others.
    EXPECT_EQ (a.prop.changed.slot_count(), 1u);
    EXPECT_EQ (b.prop.changed.slot_count(), 1u);
}

TEST (Property_Base, NaNThroughATwoWayBindingSettles)
{
    // Comparing cannot end the echo here, because NaN never equals itself. The binding is not
    // symmetrical, so both starting points are tried, and the cap of four announcements in total
    // proves that the exchange stops.
    for (bool fromFirst : { true, false })
    {
        SCOPED_TRACE (fromFirst ? "set on first" : "set on second");
        Watched<float> a (0.0f), b (0.0f);
        bindBothWays (a.prop, b.prop);

        (fromFirst ? a : b).prop.set (nanF);
        EXPECT_TRUE (std::isnan (a.prop.value));
        EXPECT_TRUE (std::isnan (b.prop.value));
        EXPECT_LE (a.changes + b.changes, 4);

        // a plain set of NaN over NaN still announces, and still settles
        const int before = a.changes;
        a.prop.set (nanF);
        EXPECT_GT (a.changes, before);
    }
}

TEST (Property_Base, RecursiveKindMaySetAgainFromItsOwnSlot)
{
    Property_Base<std::recursive_mutex, bool> flag (false);
    int changes = 0;
    // Setting true counts once, then the slot sets false, which emits from inside the first
    // emission and counts a second time. The nested call finds false already stored and returns
    // quietly. With a plain std::mutex, locking again on the same thread would be undefined
    // behaviour.
    flag.changed.connect ([&] (bool v) {
        ++changes;
        flag.set (v); // same value from inside the slot: the held lock is re-entered, nothing emitted
        if (v)
            flag.set (false);
    });

    flag.set (true);
    EXPECT_FALSE (flag.value);
    EXPECT_EQ (changes, 2);
}

TEST (Property_Base, CopyAssignmentGoesThroughSetAndCopiesStartWithoutSlots)
{
    Watched<int> w (1);
    LocalProperty<int> other (5);
    // Assignment changes the value from 1 to 5 and keeps w's own slots, so the counter sees it.
    // Copy construction takes the value alone, which is why the copies below have no slots.
    w.prop = other;
    EXPECT_EQ (w.changes, 1);

    LocalProperty<int> copy (w.prop);
    LocalProperty<int> moved (std::move (copy));
    EXPECT_EQ (moved.value, 5);
    EXPECT_EQ (moved.changed.slot_count(), 0u);
    EXPECT_EQ (moved.before.slot_count(), 0u);
}
