/*
 * Tests a keyed collection of records that mirrors the pad nodes of a synced tree, under changes
 * made by the client and by the console. The fixture supplies a console with chosen pad indices; a
 * test builds Pads on the rig's client, usually with a Journal listening, then edits one side and
 * checks the map, the notices and the other side. Records are keyed by the index a node had when
 * its record was made, and several tests turn on that key and the node's current index drifting
 * apart.
 */
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>

#include <sync/SyncArray.h>
#include <sync/SyncProperty.h>

#include <gtest/gtest.h>

using testsupport::ConsoleRig;
using testsupport::node;

namespace
{
const juce::Identifier PADS ("PADS"), PAD ("PAD"), padIdx ("padIdx"), padName ("padName");

// A record of two typed properties bound to one pad node.
struct TestPad
{
    // `position` picks the child node and `index` is the default for its index property, so the
    // two may differ: a pad at position 4 can have index 9.
    TestPad (SyncTree* tree, const std::vector<juce::Identifier>& path, int position, int index)
        : idx (tree, position, path, padIdx, index), name (tree, position, path, padName, juce::String())
    {
    }

    int getIndex() const { return idx.get(); }

    SyncProperty<int> idx;
    SyncProperty<juce::String> name;
};

using Pads = SyncArray::Indexed<TestPad>;

// Records every notification in order, with what the tree looked like at that moment.
struct Journal : Pads::Listener
{
    // Registers with the collection it watches and leaves it on destruction, so a journal has to
    // be declared after its Pads to go first.
    explicit Journal (Pads& p) : pads (p) { pads.addListener (this); }
    ~Journal() override { pads.removeListener (this); }

    void itemAdded (Pads&, TestPad& pad) override { log.add ("added " + juce::String (pad.getIndex())); }
    void itemRemoved (Pads&, TestPad& pad) override
    {
        // The child count in the entry shows whether the node was still in the tree when the
        // notice came.
        log.add ("removed " + juce::String (pad.getIndex()) + " children " + juce::String (pads.getParent().getNumChildren()));
    }
    void arrayChanged (Pads&) override { log.add ("changed children " + juce::String (pads.getParent().getNumChildren())); }

    Pads& pads;
    juce::StringArray log;
};

// Takes a var so that tests can plant doubles, strings or nothing where an integer index belongs.
juce::ValueTree padNode (const juce::var& index, const juce::String& name = {})
{
    return node (PAD, { { padIdx, index }, { padName, name } });
}

// Names follow the position, not the index, so that two pads with the same index can still be told
// apart.
juce::ValueTree consoleWithPads (std::initializer_list<juce::var> indices)
{
    auto pads = node (PADS);
    int n = 0;

    for (const auto& i : indices)
        pads.appendChild (padNode (i, "pad" + juce::String (n++)), nullptr);

    return node ("CONSOLE", {}, { pads });
}

// The rig is a member, so it outlives the Pads that test bodies create on its client.
struct SyncArrayTest : ::testing::Test
{
    juce::ValueTree console;
    std::unique_ptr<ConsoleRig> rig;

    // For tests that want the tree synced before the array exists; the others fill `console` and
    // `rig` themselves. A failed assertion in here ends only this helper.
    void connect (std::initializer_list<juce::var> indices)
    {
        console = consoleWithPads (indices);
        rig = std::make_unique<ConsoleRig> (console);
        ASSERT_TRUE (rig->connect());
    }

    juce::ValueTree consolePads() { return console.getChildWithName (PADS); }
};
} // namespace

TEST_F (SyncArrayTest, FirstFullSyncAnnouncesOneRecordPerIntegerIndexedChild)
{
    console = consoleWithPads ({ 0, 1, 2 });
    rig = std::make_unique<ConsoleRig> (console);
    Pads pads (&rig->client, { PADS, PAD }, padIdx);
    Journal journal (pads);
    // The collection is built before any tree has arrived, so it starts empty and is filled by the
    // sync that connect brings.
    EXPECT_EQ (pads.size(), 0u);

    ASSERT_TRUE (rig->connect());
    EXPECT_EQ (pads.size(), 3u);
    // All three children are in place before the first notice, hence the count of 3 in every
    // entry.
    EXPECT_EQ (journal.log.joinIntoString ("; "),
               "added 0; changed children 3; added 1; changed children 3; added 2; changed children 3");
    EXPECT_EQ (pads[1]->name.get(), "pad1");

    // The same pads again: every record is announced anew, none is removed.
    journal.log.clear();
    rig->peer.sendFullSync();
    // Three records with two notices each make six entries.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return journal.log.size() == 6; }));
    EXPECT_FALSE (journal.log.joinIntoString (";").contains ("removed"));
    EXPECT_EQ (pads.size(), 3u);
}

TEST_F (SyncArrayTest, OnlyThirtyTwoBitIntegerIndicesMakeRecords)
{
    // Five children, of which only the first has a 32-bit integer index; the others hold a double,
    // a string, a 64-bit integer and nothing.
    connect ({ 0, 3.0, "3", juce::var ((juce::int64) 4), juce::var() });
    Pads pads (&rig->client, { PADS, PAD }, padIdx);

    EXPECT_EQ (pads.size(), 1u);
    EXPECT_TRUE (pads.contains (0));
    EXPECT_FALSE (pads.contains (3));
    // Asking for the double-indexed child directly gives null too, so the rule is not limited to
    // the initial scan.
    EXPECT_EQ (pads.getOrCreate (rig->client.getRoot().getChild (0).getChild (1)), nullptr);

    // The console writes a real integer into the double-indexed pad: it gets its record now.
    consolePads().getChild (1).setProperty (padIdx, 3, nullptr);
    ASSERT_TRUE (pads.contains (3));
    EXPECT_EQ (pads[3]->name.get(), "pad1");
}

TEST_F (SyncArrayTest, DuplicateIndexGoesToTheFirstChildOnly)
{
    connect ({ 5, 5 });
    Pads pads (&rig->client, { PADS, PAD }, padIdx);
    Journal journal (pads);
    ASSERT_EQ (pads.size(), 1u);
    EXPECT_EQ (pads[5]->name.get(), "pad0");

    // The remaining pad still has index 5 but does not inherit the record. The count of 1 in the
    // "removed" entry shows that, for a removal by the console, the child has gone before the
    // notice comes.
    consolePads().removeChild (0, nullptr);
    EXPECT_FALSE (pads.contains (5));
    EXPECT_EQ (journal.log.joinIntoString ("; "), "removed 5 children 1; changed children 1");

    // The second pad gets a record when its index is written again.
    consolePads().getChild (0).setProperty (padIdx, 6, nullptr);
    // Writing 5 over 5 would be no change and send no notice, which is why the index goes through
    // 6 first.
    consolePads().getChild (0).setProperty (padIdx, 5, nullptr);
    ASSERT_TRUE (pads.contains (5));
    EXPECT_EQ (pads[5]->name.get(), "pad1");
}

TEST_F (SyncArrayTest, ChangingAnIndexAddsARecordAndKeepsTheOldOne)
{
    connect ({ 0, 3 });
    Pads pads (&rig->client, { PADS, PAD }, padIdx);
    const auto old = pads[3];

    consolePads().getChild (1).setProperty (padIdx, 5, nullptr);
    ASSERT_TRUE (pads.contains (5));
    EXPECT_TRUE (pads.contains (3));
    // Two records now share one node: the old one under key 3 and a new one under key 5.
    EXPECT_EQ (pads[5]->idx.getNode(), pads[3]->idx.getNode());

    // findByIndex reads the records' own index now: both read 5; keyed lookup still has 3.
    EXPECT_NE (pads.findByIndex (5), nullptr);
    EXPECT_EQ (pads.findByIndex (3), nullptr);
    // Both records read 5, so either key is a correct answer; -1 means that no record has the
    // index.
    EXPECT_TRUE (pads.keyForIndex (5) == 3 || pads.keyForIndex (5) == 5);
    EXPECT_EQ (pads.keyForIndex (42), -1);

    // The lookup goes by the property's node and its present index, so even a property taken from
    // the old record leads to the one under key 5.
    const auto [record, index] = pads.findByProperty (old->name);
    EXPECT_EQ (index, 5);
    EXPECT_EQ (record, pads[5]);
}

TEST_F (SyncArrayTest, FindByPropertyOfAChildWithoutRecordFindsNothing)
{
    connect ({ 0, "text" });
    Pads pads (&rig->client, { PADS, PAD }, padIdx);
    SyncProperty<juce::String> second (&rig->client, 1, { PADS, PAD }, padName, juce::String());

    const auto [record, index] = pads.findByProperty (second);
    EXPECT_EQ (record, nullptr);
    // 0 is also a valid index, so only the null record tells a caller that nothing was found.
    EXPECT_EQ (index, 0);
}

TEST_F (SyncArrayTest, AddItemAppendsOneChildAtTheChildCountAndAnnouncesOnce)
{
    connect ({ 0, 1, 2, 3 });
    Pads pads (&rig->client, { PADS, PAD }, padIdx);
    Journal journal (pads);
    int callbacks = 0;
    pads.onItemAdded = [&] (TestPad&) { ++callbacks; };

    const auto pad = pads.addItem (9);
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pads[9], pad);
    // Four children existed, so the new one sits at position 4, whatever its index of 9.
    EXPECT_EQ (pad->idx.getChildIndex(), 4);
    EXPECT_EQ (journal.log.joinIntoString ("; "), "added 9; changed children 5");
    EXPECT_EQ (callbacks, 1);

    // The console received the new pad through JUCE's decoder.
    ASSERT_EQ (consolePads().getNumChildren(), 5);
    EXPECT_EQ ((int) consolePads().getChild (4)[padIdx], 9);
    // The type has to survive the transfer, because an index that arrived as anything but a 32-bit
    // integer would get no record.
    EXPECT_TRUE (consolePads().getChild (4)[padIdx].isInt());
    EXPECT_EQ (rig->peer.changesRefused, 0);
}

TEST_F (SyncArrayTest, RemoveItemTellsBeforeTheChildGoesAndAfterItHasGone)
{
    connect ({ 0, 7 });
    Pads pads (&rig->client, { PADS, PAD }, padIdx);
    Journal journal (pads);
    juce::StringArray callbacks;
    pads.onItemRemoved = [&] (TestPad& p) { callbacks.add ("removed " + juce::String (p.getIndex())); };
    pads.onArrayChanged = [&] { callbacks.add ("changed"); };

    const auto sentBefore = rig->changesSentByClient();
    // There is no record 3, so this must be a complete no-op: no notices, no callbacks and nothing
    // sent to the console.
    pads.removeItem (3);
    EXPECT_TRUE (journal.log.isEmpty());
    EXPECT_TRUE (callbacks.isEmpty());
    EXPECT_EQ (rig->changesSentByClient(), sentBefore);

    // Shares ownership of the record, so that it can still be read after the collection has let go
    // of it.
    const auto held = pads[7];
    pads.removeItem (7);
    // Unlike a removal by the console, the "removed" notice comes while the child is still there,
    // with a count of 2, and "changed" follows once it has gone.
    EXPECT_EQ (journal.log.joinIntoString ("; "), "removed 7 children 2; changed children 1");
    EXPECT_EQ (callbacks.joinIntoString ("; "), "removed 7; changed");
    EXPECT_FALSE (pads.contains (7));
    EXPECT_EQ (consolePads().getNumChildren(), 1);
    EXPECT_EQ (held->getIndex(), 7);   // a record a caller holds outlives its removal
}

TEST_F (SyncArrayTest, RebuildWithoutARootKeepsEverything)
{
    // A client that never connected has no synced root. Items can still be added locally, and a
    // rebuild must not take the absent root for an empty list and drop them.
    SyncMultiClient unsynced;
    Pads pads (&unsynced, { PADS, PAD }, padIdx);
    pads.addItem (2);
    ASSERT_EQ (pads.size(), 1u);

    pads.rebuild();
    EXPECT_EQ (pads.size(), 1u);
    EXPECT_TRUE (pads.contains (2));
}

TEST_F (SyncArrayTest, ConsoleAddingAndRemovingPadsFollowsTheMap)
{
    connect ({ 0 });
    Pads pads (&rig->client, { PADS, PAD }, padIdx);
    Journal journal (pads);

    consolePads().appendChild (padNode (4, "new"), nullptr);
    ASSERT_TRUE (pads.contains (4));
    EXPECT_EQ (pads[4]->name.get(), "new");

    consolePads().appendChild (node (PAD), nullptr);   // no index at all: no record
    EXPECT_EQ (pads.size(), 2u);

    // Position 1 is the pad with index 4. The pad without an index stays behind, so both entries
    // for this removal count 2 children.
    consolePads().removeChild (1, nullptr);
    EXPECT_FALSE (pads.contains (4));
    EXPECT_EQ (journal.log.joinIntoString ("; "),
               "added 4; changed children 2; removed 4 children 2; changed children 2");
    // Changes from the console are not echoed, and the nodes that got records already held both
    // properties, so there were no defaults to write back.
    EXPECT_EQ (rig->changesSentByClient(), 0u);
}
