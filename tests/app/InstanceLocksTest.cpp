#include <app/InstanceLocks.h>

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
/** A second process that holds the locks of some application kinds while it lives. */
class SiblingProcess
{
public:
    /** Starts the holder; returns its answer: "held" (it entered every lock) or "busy". */
    juce::String start (std::initializer_list<int> kinds)
    {
        juce::StringArray args { MIXORA_LOCK_HOLDER, stopFile.getFile().getFullPathName() };
        for (auto kind : kinds)
            args.add (juce::String (kind));

        if (! process.start (args, juce::ChildProcess::wantStdOut))
            return "not started";

        juce::String answer;
        char c = 0;
        while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
            answer << c;

        return answer;
    }

    ~SiblingProcess()
    {
        stopFile.getFile().create();

        if (! process.waitForProcessToFinish (20000))
            process.kill();
    }

private:
    juce::TemporaryFile stopFile;
    juce::ChildProcess process;
};
} // namespace

TEST (InstanceLocks, DisplayNames)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "Dravel App" }, { 1, "Quarro Mobile" }, { 2, "Jinsel" }, { 3, "Mixora" },
        { 4, "TALMIR COHERA" }, { 5, "" }, { -1, "" },
    };

    for (const auto& [kind, name] : cases)
    {
        SCOPED_TRACE (kind);
        EXPECT_EQ (getAppDisplayName (kind), name);
    }
}

// The holder processes share this test's private user session; every case that involves another
// process runs in this one test, in turn.
TEST (InstanceLocks, FindRunningSiblingAnswersForOtherProcesses)
{
    {
        SCOPED_TRACE ("nobody holds a lock");
        EXPECT_EQ (findRunningSibling(), std::nullopt);

        // Nothing stays held: another process can take every lock the walk touched.
        SiblingProcess after;
        EXPECT_EQ (after.start ({ 0, 3, 4 }), "held");
    }

    const struct
    {
        const char* label;
        std::initializer_list<int> held;
        std::optional<int> expected;
    } cases[] = {
        { "the earlier name runs", { 3 }, 3 },
        { "the console companion runs", { 0 }, 0 },
        { "both run: table order", { 3, 0 }, 0 },
        { "kinds outside the sibling table", { 1, 2 }, std::nullopt },
        { "this program's own kind is not probed", { 4 }, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        SiblingProcess sibling;
        ASSERT_EQ (sibling.start (c.held), "held");
        EXPECT_EQ (findRunningSibling(), c.expected);
    }

    {
        SCOPED_TRACE ("a made lock is not entered until asked");
        auto lock = makeAppInstanceLock (4);
        ASSERT_NE (lock, nullptr);
        {
            SiblingProcess other;
            EXPECT_EQ (other.start ({ 4 }), "held");
        }

        ASSERT_TRUE (lock->enter (0));
        SiblingProcess other;
        EXPECT_EQ (other.start ({ 4 }), "busy");
        lock->exit();
    }
}
