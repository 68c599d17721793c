/*
 * Checks the signal library's delivery rules: slots run in connection order, blocking suppresses
 * calls without removing slots, and changes made during an emission follow fixed rules. Most tests
 * let slots append to a log and compare the whole log, so that order, missing calls and extra
 * calls are all caught at once. The later ones cover connection lifetime, use from two threads,
 * and moving a signal while connections to it are still held.
 */
#include <sigslot/signal.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Gives the tests member functions to connect. The log is borrowed and has to outlive the
// recorder; the name tells two objects apart in one log.
struct Recorder
{
    std::vector<std::string>* log = nullptr;
    std::string name;

    void onValue (int v) { log->push_back (name + std::to_string (v)); }
    void onOther (int v) { log->push_back (name + "other" + std::to_string (v)); }
};

using Signal = sigslot::signal_base<sigslot::detail::null_mutex, int>;
} // namespace

TEST (Signal, EmitsInConnectionOrderAndSkipsBlockedSlots)
{
    Signal sig;
    std::vector<std::string> log;
    sig.connect ([&] (int v) { log.push_back ("a" + std::to_string (v)); });
    auto b = sig.connect ([&] (int v) { log.push_back ("b" + std::to_string (v)); });
    sig.connect ([&] (int v) { log.push_back ("c" + std::to_string (v)); });

    sig (1);
    b.block();
    sig (2);
    b.unblock();
    sig.block();
    sig (3);
    sig.unblock();
    sig (4);

    // Round 2 lacks b because its connection was blocked, round 3 is absent because the whole
    // signal was, and round 4 shows that b kept its place between a and c.
    EXPECT_EQ (log, (std::vector<std::string> { "a1", "b1", "c1", "a2", "c2", "a4", "b4", "c4" }));
}

TEST (Signal, DisconnectByMemberAndObjectRemovesEverySlotOfThatPair)
{
    Signal sig;
    std::vector<std::string> log;
    Recorder x { &log, "x" }, y { &log, "y" };

    sig.connect (&Recorder::onValue, &x);
    sig.connect (&Recorder::onValue, &x);
    sig.connect (&Recorder::onOther, &x);
    sig.connect (&Recorder::onValue, &y);

    // The same pair was connected twice and both slots go in one call. The other method on x and
    // the same method on y stay, so a match needs both the method and the object.
    EXPECT_EQ (sig.disconnect (&Recorder::onValue, &x), 2u);
    sig (7);

    EXPECT_EQ (log, (std::vector<std::string> { "xother7", "y7" }));
}

TEST (Signal, NestedEmissionAndSlotsAddedDuringEmissionWaitForTheNextOne)
{
    Signal sig;
    std::vector<std::string> log;
    bool added = false;

    sig.connect ([&] (int v) {
        log.push_back ("outer" + std::to_string (v));
        if (v == 1)
            sig (2); // nested emission of the same signal

        if (! added)
        {
            added = true;
            // This runs inside the nested emission of 2, while that of 1 is still in progress.
            // Neither of them may call the new slot, so "late" first appears with 3.
            sig.connect ([&] (int w) { log.push_back ("late" + std::to_string (w)); });
        }
    });

    sig (1);
    EXPECT_EQ (log, (std::vector<std::string> { "outer1", "outer2" }));

    log.clear();
    sig (3);
    EXPECT_EQ (log, (std::vector<std::string> { "outer3", "late3" }));
}

TEST (Signal, SlotDisconnectedDuringEmissionIsNotCalledAfterwards)
{
    Signal sig;
    std::vector<std::string> log;
    // Declared before the first slot because that slot captures it by reference; it is assigned
    // only once the second slot exists.
    sigslot::connection second;

    sig.connect ([&] (int) {
        log.push_back ("first");
        second.disconnect();
    });
    second = sig.connect ([&] (int) { log.push_back ("second"); });

    // The first slot removes the second while this emission is under way, and the second must be
    // skipped at once, not just from the next emission on. The repeat also disconnects a
    // connection that is already gone.
    sig (0);
    sig (0);
    EXPECT_EQ (log, (std::vector<std::string> { "first", "first" }));
}

TEST (Signal, ScopedConnectionDisconnectsOnDestructionAndSurvivesTheSignal)
{
    std::vector<std::string> log;
    {
        Signal sig;
        {
            sigslot::scoped_connection c = sig.connect ([&] (int) { log.push_back ("hit"); });
            sig (0);
        }
        // The scoped connection ended with the inner block, so this emission reaches nobody and
        // the log keeps a single hit.
        sig (0);
        EXPECT_EQ (sig.slot_count(), 0u);

        // Locals are destroyed in reverse order, so this connection goes before `sig` does.
        sigslot::scoped_connection outlives = sig.connect ([] (int) {});
        (void) outlives;
        // the signal goes first; the connection's destructor must then do nothing
    }
    EXPECT_EQ (log, (std::vector<std::string> { "hit" }));
}

TEST (Signal, LockingKindAcceptsConnectionsFromOtherThreadsWhileEmitting)
{
    // The recursive mutex makes this kind usable from two threads at once; the null_mutex behind
    // the Signal alias does no locking.
    sigslot::signal_base<std::recursive_mutex, int> sig;
    std::atomic<int> calls { 0 };
    sig.connect ([&] (int) { ++calls; });

    std::thread other ([&] {
        for (int i = 0; i < 200; ++i)
        {
            auto c = sig.connect ([&] (int) { ++calls; });
            c.disconnect();
        }
    });

    for (int i = 0; i < 200; ++i)
        sig (i);

    other.join();
    // The permanent slot accounts for 200 calls. A short-lived slot may or may not be caught by an
    // emission, so only the lower bound is certain.
    EXPECT_GE (calls.load(), 200);
    EXPECT_EQ (sig.slot_count(), 1u);
}

TEST (Signal, MoveTakesTheSlotsAndBlockedFlagAndLeavesTheSourceEmpty)
{
    std::vector<std::string> log;
    Recorder x { &log, "x" };
    Signal source;
    auto lambda = source.connect ([&] (int v) { log.push_back ("l" + std::to_string (v)); });
    source.connect (&Recorder::onValue, &x);
    source.block();

    Signal moved (std::move (source));
    EXPECT_TRUE (moved.blocked());
    EXPECT_EQ (moved.slot_count(), 2u);
    EXPECT_EQ (source.slot_count(), 0u);

    // Nothing is logged for 1 because the blocked flag moved along, nor for 3 because the source
    // has no slots left, nor for 4 because both slots were disconnected by then. Only 2 gets
    // through.
    moved (1); // still blocked
    moved.unblock();
    moved (2);
    source (3);

    // Connections made on the source still act on the moved signal.
    EXPECT_TRUE (lambda.connected());
    lambda.disconnect();
    EXPECT_EQ (moved.disconnect (&Recorder::onValue, &x), 1u);
    moved (4);

    EXPECT_EQ (log, (std::vector<std::string> { "l2", "x2" }));
}

TEST (Signal, AScopedConnectionOutlivesTheMoveOfItsSignal)
{
    int calls = 0;
    // Held by pointer so that the source can be destroyed before the connection and the moved
    // signal.
    auto source = std::make_unique<Signal>();
    sigslot::scoped_connection held = source->connect ([&] (int) { ++calls; });

    Signal moved (std::move (*source));
    source.reset(); // the emptied source goes; the slot stays with the moved signal
    moved (1);
    EXPECT_EQ (calls, 1);

    // Assigning an empty connection releases the old one, which disconnects its slot from the
    // moved signal.
    held = sigslot::scoped_connection();
    moved (2);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (moved.slot_count(), 0u);
}
