/*
 * Hammers one SyncProperty from four threads and checks what arrives in the client's tree. The
 * threads call setAsync() and get() directly, while the tree is written from the message loop,
 * where a counting listener records each write. One test runs the loop alongside the threads and
 * ends on a marker value; the other holds the loop back until they are joined, so that the merging
 * of calls can be counted exactly.
 */
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>

#include <sync/SyncProperty.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using testsupport::ConsoleRig;
using testsupport::node;

namespace
{
const juce::Identifier SYSTEM ("SYSTEM"), level ("level");

// Counts the writes of one property into the client's tree.
struct WriteCounter : juce::ValueTree::Listener
{
    explicit WriteCounter (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~WriteCounter() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override
    {
        if (p == level)
            ++writes;
    }

    juce::ValueTree tree;
    int writes = 0;
};

constexpr int numThreads = 4;
constexpr int callsPerThread = 5000;

struct SyncPropertyThreads : ::testing::Test
{
    juce::ValueTree console = node ("CONSOLE", {}, { node (SYSTEM, { { level, 0 } }) });
    ConsoleRig rig { console };

    void SetUp() override { ASSERT_TRUE (rig.connect()); }

    int mirrored() { return (int) rig.client.getRoot().getChildWithName (SYSTEM)[level]; }
};
} // namespace

TEST_F (SyncPropertyThreads, WritersAndReadersOnFourThreadsWhileTheLoopRuns)
{
    SyncProperty<int> value (&rig.client, { SYSTEM }, level, 0);
    WriteCounter counter (rig.client.getRoot());
    std::atomic<int> finished { 0 };
    std::atomic<bool> readOutOfRange { false };

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&, t]
        {
            for (int i = 1; i <= callsPerThread; ++i)
            {
                // Thread t stores t * 5000 + 1 to t * 5000 + 5000, so no two calls share a value:
                // thread 2 starts at 10001 and the highest is 20000.
                value.setAsync (t * callsPerThread + i);

                // The marker -1 cannot show up here: it is stored only after all four threads have
                // left this loop. 0 is the starting value.
                if (const auto seen = value.get(); seen < 0 || seen > numThreads * callsPerThread)
                    readOutOfRange = true;
            }

            // The last writer stores a marker once everyone else is done.
            if (finished.fetch_add (1) == numThreads - 1)
                value.setAsync (-1);
        });
    }

    // finished reaches 4 before the marker is stored, so the count alone does not prove the end;
    // the marker must also be visible in the property and in the tree.
    const auto settled = testsupport::runMessageLoopUntil ([&]
    {
        return finished.load() == numThreads && value.get() == -1 && mirrored() == -1;
    }, 60000);

    // Joined before the assertion, because ASSERT_TRUE returns on failure and destroying a
    // joinable std::thread terminates the process.
    for (auto& thread : threads)
        thread.join();

    ASSERT_TRUE (settled);
    // Gives a late write of an older value the chance to replace the marker before the checks.
    testsupport::runMessageLoopFor (20);
    EXPECT_FALSE (readOutOfRange.load());
    EXPECT_EQ (value.get(), -1);
    EXPECT_EQ (mirrored(), -1);
    EXPECT_EQ ((int) console.getChildWithName (SYSTEM)[level], -1);
    EXPECT_LT (counter.writes, numThreads * callsPerThread);
    EXPECT_GE (counter.writes, 1);
}

TEST_F (SyncPropertyThreads, AllCallsBetweenTwoLoopPassesBecomeOneTreeWriteOfTheLastValue)
{
    SyncProperty<int> value (&rig.client, { SYSTEM }, level, 0);
    WriteCounter counter (rig.client.getRoot());

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t]
        {
            for (int i = 1; i <= callsPerThread; ++i)
                value.setAsync (t * callsPerThread + i);
        });

    for (auto& thread : threads)
        thread.join();

    const auto last = value.get();
    // get() already gives the last value, but no loop pass has run yet, so the tree is untouched.
    EXPECT_EQ (counter.writes, 0);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return counter.writes > 0; }));
    testsupport::runMessageLoopFor (20);
    EXPECT_EQ (counter.writes, 1);
    EXPECT_EQ (mirrored(), last);
    EXPECT_EQ (value.get(), last);
    EXPECT_EQ (rig.changesSentByClient(), 1u);
}
