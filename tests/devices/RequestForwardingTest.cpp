/*
 * Counts signal emissions to show that requests are forwarded through one connection at a time and
 * that bound properties stop following each other once unbound. Each case builds its own records
 * or properties, wires them, changes them and returns the counters, which the loop at the end
 * compares with the expected vector. The record's connection member holds the forward, so
 * assigning to it ends the previous one. A binding copies a value when it is made, so a counter
 * attached to the receiving side before that sees the copy as well.
 */
#include <devices/records/OstrelFxSettings.h>
#include <sync/DeckSyncTypes.h>
#include <sync/ForwardRequest.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Counts the changes of a property for as long as it lives. The listener holds this, so an object
// must stay where it was built; connection is declared last and is therefore cut before the
// counter goes.
template <typename T>
struct Counted
{
    LocalProperty<T>& prop;
    int changes = 0;
    sigslot::scoped_connection connection;
    explicit Counted (LocalProperty<T>& p) : prop (p), connection (p.changed.connect ([this] (const T&) { ++changes; })) {}
};
} // namespace

// Each case returns what it counted and what it should have counted.
TEST (RequestForwardingAndUndo, CountedEmissions)
{
    struct Case
    {
        const char* label;
        std::function<std::vector<int>()> run;
        std::vector<int> expected;
    };

    const Case cases[] = {
        { "forwarding twice: one connection, one emission per request",
          [] {
              OstrelFxSettings record, device;
              int resets = 0;
              sigslot::scoped_connection c = device.reset.connect ([&] { ++resets; });
              forwardRequest (record.reset, device.reset, record.connection);
              // A second connection beside the first would make two requests count 4 resets and
              // leave a slot count of 2.
              forwardRequest (record.reset, device.reset, record.connection);
              record.reset();
              record.reset();
              return std::vector<int> { resets, int (record.reset.slot_count()) };
          },
          { 2, 1 } },
        { "replacing the forward disconnects the old target",
          [] {
              OstrelFxSettings record, first, second;
              int firstResets = 0, secondResets = 0;
              sigslot::scoped_connection a = first.reset.connect ([&] { ++firstResets; });
              sigslot::scoped_connection b = second.reset.connect ([&] { ++secondResets; });
              forwardRequest (record.reset, first.reset, record.connection);
              forwardRequest (record.reset, second.reset, record.connection);
              record.reset();
              return std::vector<int> { firstResets, secondResets };
          },
          { 0, 1 } },
        { "dropping the record's connection ends the forward",
          [] {
              OstrelFxSettings record, device;
              int resets = 0;
              sigslot::scoped_connection c = device.reset.connect ([&] { ++resets; });
              forwardRequest (record.reset, device.reset, record.connection);
              // Overwriting the stored connection has to disconnect it, not merely forget it; the
              // slot count of 0 tells the two apart.
              record.connection = sigslot::connection();
              record.reset();
              return std::vector<int> { resets, int (record.reset.slot_count()) };
          },
          { 0, 0 } },
        { "unbindTo: the target stops following, a third listener stays",
          [] {
              LocalProperty<std::uint8_t> source { 1 }, target { 0 };
              Counted<std::uint8_t> targetChanges (target), third (source);
              // The source already holds 1 and the target 0, so binding is itself a change for the
              // target. It leaves the source alone, which is why third counts only the two sets.
              source.bindTo (target);
              source.set (2);
              source.unbindTo (target);
              source.set (3);
              return std::vector<int> { targetChanges.changes, int (target.get()), third.changes };
          },
          { 2, 2, 2 } }, // the bind's copy and the first set reach the target; both sets reach the third
        { "CompressorParams at generation 2 carry nothing when only first-generation fields change",
          [] {
              CompressorParams initial;
              initial.generation = 2;
              initial.v2ThresholdDb = -18;
              LocalProperty<CompressorParams> device { initial }, record { initial };
              bindBothWays (device, record);
              Counted<CompressorParams> deviceChanges (device), recordChanges (record);

              auto firstGeneration = initial;
              firstGeneration.v1ThresholdDb = -40;
              firstGeneration.v1Ratio = 8;
              // At generation 2 the first-generation fields do not count in the comparison, so
              // neither set is a change and nothing crosses the binding.
              record.set (firstGeneration);
              device.set (firstGeneration);

              auto secondGeneration = initial;
              secondGeneration.v2ThresholdDb = -30;
              // The change reaches the device and must not bounce back as a second emission.
              record.set (secondGeneration);
              return std::vector<int> { deviceChanges.changes, recordChanges.changes, int (device.get().v2ThresholdDb) };
          },
          { 1, 1, -30 } }, // only the second-generation change, once on each side
        { "an enumeration binds and unbinds like an int",
          [] {
              LocalProperty<TransferModeType> device { TransferModeType (1) }, record;
              LocalProperty<int> intDevice { 1 }, intRecord;
              Counted<TransferModeType> e (device);
              Counted<int> i (intDevice);
              // Binding copies from device to record: the counter on the device, attached before,
              // stays at 0 here. After unbinding, the 3 no longer arrives and the device keeps 2.
              bindBothWays (device, record);
              bindBothWays (intDevice, intRecord);
              record.set (TransferModeType (2));
              intRecord.set (2);
              unbindBothWays (device, record);
              unbindBothWays (intDevice, intRecord);
              record.set (TransferModeType (3));
              intRecord.set (3);
              return std::vector<int> { e.changes, int (device.get()), i.changes, intDevice.get() };
          },
          { 1, 2, 1, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (c.run(), c.expected);
    }
}
