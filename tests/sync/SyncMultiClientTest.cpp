/*
 * Drives a SyncMultiClient through in-memory links and checks which link is active, what goes out
 * on it and what happens to the client's tree. Bringing a link up when none is active makes it the
 * active one, and the client then sends a full sync request on it. Only after the answer is
 * delivered does the client count as synced and answer such requests itself. The expected counts
 * of sent messages therefore include that first request. Incoming messages are built by fullSyncOf
 * and propertyChangeOf in the form JUCE's synchroniser uses.
 */
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>

#include <sync/SyncMultiClient.h>
#include <sync/SyncProperty.h>

#include <gtest/gtest.h>

using testsupport::ConsoleRig;
using testsupport::MemoryConnection;
using testsupport::fullSyncRequest;
using testsupport::node;

namespace
{
const juce::Identifier SYSTEM ("SYSTEM"), level ("level"), echoOf ("echoOf");

// Type byte 2 followed by the whole tree. The tests use it both as the console's message and as
// the exact bytes expected from the client.
juce::MemoryBlock fullSyncOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream m;
    m.writeByte (2);
    tree.writeToStream (m);
    return m.getMemoryBlock();
}

// A change message as the console's own JUCE synchroniser encodes it.
struct Encoder : juce::ValueTreeSynchroniser
{
    explicit Encoder (const juce::ValueTree& t) : juce::ValueTreeSynchroniser (t) {}
    void stateChanged (const void* d, size_t n) override { messages.emplace_back (d, n); }
    std::vector<juce::MemoryBlock> messages;
};

// Makes the edit on a deep copy and returns the message it causes, so console itself keeps its old
// value. target must be console or a node below it, or the walk up would never meet console. The
// value must differ from the stored one: an equal one records no message and at (0) throws.
juce::MemoryBlock propertyChangeOf (const juce::ValueTree& console, const juce::ValueTree& target,
                                    const juce::Identifier& name, const juce::var& value)
{
    auto copy = console.createCopy();
    Encoder encoder (copy);
    auto node = copy;
    // Same position in the copy as target in console.
    std::vector<int> route;
    // The walk goes from the target up, so each index is put in front: a target at child 2 of
    // child 0 gives { 0, 2 }. For console itself the route stays empty.
    for (auto v = target; v != console; v = v.getParent())
        route.insert (route.begin(), v.getParent().indexOf (v));
    for (auto i : route)
        node = node.getChild (i);
    node.setProperty (name, value, nullptr);
    return encoder.messages.at (0);
}

struct DropCounter : SyncMultiClient::Listener
{
    void activeConnectionDropped() override { ++drops; }
    int drops = 0;
};

struct TwoLinks : ::testing::Test
{
    SyncMultiClient client;
    std::shared_ptr<MemoryConnection> a = std::make_shared<MemoryConnection>();
    std::shared_ptr<MemoryConnection> b = std::make_shared<MemoryConnection>();
    DropCounter dropped;

    void SetUp() override
    {
        // The order counts: a gets index 0 and b index 1, and the fallback test relies on a being
        // the lower one.
        client.addConnection (a);
        client.addConnection (b);
        client.addListener (&dropped);
    }

    // dropped is declared after client and so is destroyed before it; without this the client
    // would still hold a pointer to a dead listener.
    void TearDown() override { client.removeListener (&dropped); }
};
} // namespace

TEST_F (TwoLinks, AddingAConnectionStartsItAndLeavesItInactive)
{
    EXPECT_EQ (a->started, 1);
    EXPECT_FALSE (client.hasActiveConnection());
    EXPECT_FALSE (a->deliver (fullSyncRequest()));
    EXPECT_EQ (a->discarded, 1);
    EXPECT_FALSE (client.activateConnection (nullptr));
    // A connection that was never added is refused in the same way as a null one.
    EXPECT_FALSE (client.activateConnection (std::make_shared<MemoryConnection>()));
}

TEST_F (TwoLinks, ActivatingANeverAvailableConnectionDoesNothing)
{
    // The return value says that the connection is known to the client, not that it became active.
    EXPECT_TRUE (client.activateConnection (b));
    EXPECT_FALSE (client.hasActiveConnection());
    EXPECT_TRUE (b->sent.empty());
}

TEST_F (TwoLinks, SwitchingDropsTheActiveOnceAndRequestsThroughTheNewOnly)
{
    a->bringUp();
    b->bringUp();
    ASSERT_EQ (client.getActiveConnection(), a.get());
    ASSERT_EQ (a->sent.size(), 1u);
    EXPECT_EQ (a->sent[0], fullSyncRequest());
    EXPECT_TRUE (b->sent.empty());

    EXPECT_TRUE (client.activateConnection (b));
    EXPECT_EQ (dropped.drops, 1);
    EXPECT_EQ (client.getActiveConnection(), b.get());
    ASSERT_EQ (b->sent.size(), 1u);
    EXPECT_EQ (b->sent[0], fullSyncRequest());
    EXPECT_EQ (a->sent.size(), 1u);
    // Switching away leaves A up and available; it is merely no longer listened to.
    EXPECT_TRUE (client.isAvailable (0));
    EXPECT_FALSE (a->deliver (fullSyncRequest()));   // A is inactive now

    EXPECT_TRUE (client.activateConnection (b));      // already active: nothing
    EXPECT_EQ (b->sent.size(), 1u);
    EXPECT_EQ (dropped.drops, 1);
}

TEST_F (TwoLinks, LosingTheActiveConnectionMovesToTheLowestAvailable)
{
    a->bringUp();
    b->bringUp();
    client.activateConnection (b);
    // Activating B has just dropped A, which counted once.
    dropped.drops = 0;

    a->bringDown();   // not active: nothing changes for B
    EXPECT_EQ (client.getActiveConnection(), b.get());
    EXPECT_EQ (dropped.drops, 0);

    b->bringDown();
    EXPECT_EQ (dropped.drops, 1);
    // A went down above, so there is nothing to fall back to.
    EXPECT_FALSE (client.hasActiveConnection());
    EXPECT_FALSE (client.isSynced());

    b->bringUp();
    EXPECT_EQ (client.getActiveConnection(), b.get());
    EXPECT_EQ (b->sent.back(), fullSyncRequest());

    // With A available again, losing B falls back to A, which asks for a full sync.
    a->bringUp();
    // A already holds the request from its first time up, so the test counts from here rather than
    // from zero.
    const auto requestsOnA = a->sent.size();
    b->bringDown();
    EXPECT_EQ (client.getActiveConnection(), a.get());
    EXPECT_EQ (a->sent.size(), requestsOnA + 1);
}

TEST (SyncMultiClient, FullSyncRequestIsAnsweredOnlyOnceSynced)
{
    SyncMultiClient client;
    auto link = std::make_shared<MemoryConnection>();
    client.addConnection (link);
    link->bringUp();
    ASSERT_EQ (link->sent.size(), 1u);

    link->deliver (fullSyncRequest());
    EXPECT_EQ (link->sent.size(), 1u);   // no root yet, nothing synced: held back

    const auto console = node ("CONSOLE", {}, { node (SYSTEM, { { level, 3 } }) });
    link->deliver (fullSyncOf (console));
    ASSERT_TRUE (client.isSynced());
    EXPECT_TRUE (client.getRoot().isEquivalentTo (console));

    link->deliver (fullSyncRequest());
    ASSERT_EQ (link->sent.size(), 2u);
    EXPECT_EQ (link->sent[1], fullSyncOf (client.getRoot()));

    // After losing the link the client holds everything back until a new full sync.
    link->bringDown();
    // Edited while the link is down. If the client kept this for later, it would go out after
    // bringUp and the count below would be 4.
    client.getRoot().getChild (0).setProperty (level, 4, nullptr);
    link->bringUp();
    EXPECT_EQ (link->sent.size(), 3u);   // only the new request
    EXPECT_EQ (link->sent[2], fullSyncRequest());

    // The mirror still has its tree, but it is not synced again yet: the request is held back too.
    ASSERT_TRUE (client.getRoot().isValid());
    ASSERT_FALSE (client.isSynced());
    link->deliver (fullSyncRequest());
    EXPECT_EQ (link->sent.size(), 3u);

    link->deliver (fullSyncOf (console));
    link->deliver (fullSyncRequest());
    ASSERT_EQ (link->sent.size(), 4u);
    EXPECT_EQ (link->sent[3], fullSyncOf (client.getRoot()));
}

TEST (SyncMultiClient, LocalWritesWithoutAnActiveConnectionChangeOnlyTheMirror)
{
    auto console = node ("CONSOLE", {}, { node (SYSTEM, { { level, 1 } }) });
    ConsoleRig rig (console);
    ASSERT_TRUE (rig.connect());
    SyncProperty<int> value (&rig.client, { SYSTEM }, level, 0);

    // The console tree is the far side's own copy, so the write below can reach it only through
    // the link.
    rig.link->bringDown();
    value.set (5);
    EXPECT_EQ ((int) rig.client.getRoot().getChild (0)[level], 5);
    EXPECT_EQ ((int) console.getChild (0)[level], 1);
    EXPECT_EQ (rig.changesSentByClient(), 0u);
}

TEST (SyncMultiClient, AppliedChangeIsNotSentBackButAListenersOwnChangeIs)
{
    auto console = node ("CONSOLE", {}, { node (SYSTEM, { { level, 1 } }) });
    SyncMultiClient client;
    auto link = std::make_shared<MemoryConnection>();
    client.addConnection (link);
    link->bringUp();
    link->deliver (fullSyncOf (console));
    ASSERT_TRUE (client.isSynced());

    // A tree listener that answers every level change with a note of its own.
    struct Answerer : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& p) override
        {
            // The test on p also ends the recursion: writing echoOf calls this method again, and
            // that call does nothing.
            if (p == level)
                t.setProperty (echoOf, (int) t[level] * 10, nullptr);
        }
    } answerer;

    // JUCE ties a listener to the ValueTree handle it was added on, so the handle needs a name and
    // must live through the delivery.
    auto mirror = client.getRoot();
    mirror.addListener (&answerer);

    link->deliver (propertyChangeOf (console, console.getChild (0), level, 2));
    mirror.removeListener (&answerer);

    EXPECT_EQ ((int) client.getRoot().getChild (0)[level], 2);
    ASSERT_EQ (link->sent.size(), 2u);   // the request, then the listener's own change only
    // The sent message is applied to a tree that never saw the incoming change. echoOf becomes 2 *
    // 10 = 20 while level stays 1, which shows that the message carries the listener's write and
    // not the new level.
    auto check = console.createCopy();
    EXPECT_TRUE (juce::ValueTreeSynchroniser::applyChange (check, link->sent[1].getData(), link->sent[1].getSize(), nullptr));
    EXPECT_EQ ((int) check.getChild (0)[echoOf], 20);
    EXPECT_EQ ((int) check.getChild (0)[level], 1);
}

TEST (SyncMultiClient, ChangeAtAMissingNodeChangesNothing)
{
    auto console = node ("CONSOLE", {}, { node (SYSTEM, { { level, 1 } }) });
    auto bigger = console.createCopy();
    bigger.appendChild (node ("EXTRA"), nullptr);

    SyncMultiClient client;
    auto link = std::make_shared<MemoryConnection>();
    client.addConnection (link);
    link->bringUp();
    link->deliver (fullSyncOf (console));

    // The path in this message leads to child 1, which exists in bigger but not in the client's
    // tree. The message itself is well formed.
    link->deliver (propertyChangeOf (bigger, bigger.getChild (1), level, 9));
    EXPECT_TRUE (client.getRoot().isEquivalentTo (console));
    EXPECT_EQ (link->sent.size(), 1u);
}

TEST_F (TwoLinks, DropListenersRunFromTheLastAddedToTheFirst)
{
    juce::StringArray order;

    // The fixture's own counter is registered too, but it does not write to order.
    struct Named : SyncMultiClient::Listener
    {
        Named (juce::StringArray& o, const char* n) : out (o), name (n) {}
        void activeConnectionDropped() override { out.add (name); }
        juce::StringArray& out;
        const char* name;
    } first (order, "first"), second (order, "second");

    client.addListener (&first);
    client.addListener (&second);
    a->bringUp();
    a->bringDown();
    // Both listeners are locals that die before TearDown runs, so they are taken off here.
    client.removeListener (&first);
    client.removeListener (&second);

    EXPECT_EQ (order.joinIntoString (" "), "second first");
}
