// The wireless factory reset against scripted devices: what each model receives, byte for byte, and how
// a reset ends when a command fails, the device leaves or the time is up. The job is stepped by the
// tests on a stepped clock, as its thread would step it (each wait the step asks for passes at once),
// except where its own thread runs it.

#include <firmware/Penrik2FactoryResetter.h>

#include <support/MessageLoop.h>
#include <support/ScriptedHidRig.h>
#include <support/SteppedClock.h>
#include <sync/ThreadStop.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>

using testsupport::Bytes;
using testsupport::ScriptedHidRig;
using State = Penrik2FactoryResetter::State;

namespace
{
/** The fixture's lists: for each product id, the reports it receives (report id, then the payload up
    to the command's length). */
std::map<std::uint16_t, std::vector<Bytes>> expectedReports()
{
    std::map<std::uint16_t, std::vector<Bytes>> lists;
    std::vector<std::uint16_t> products;

    const auto text = juce::File (MIXORA_FIRMWARE_FIXTURES).getChildFile ("factory-reset-commands.txt").loadFileAsString();
    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        auto tokens = juce::StringArray::fromTokens (line, " ", "");
        if (tokens[0] == "products")
        {
            products.clear();
            for (int i = 1; i < tokens.size(); ++i)
            {
                products.push_back (static_cast<std::uint16_t> (tokens[i].getIntValue()));
                lists[products.back()];
            }
            continue;
        }

        Bytes report;
        for (const auto& token : tokens)
            report.push_back (static_cast<std::uint8_t> (token.getHexValue32()));
        for (const auto product : products)
            lists[product].push_back (report);
    }
    return lists;
}

bool waitsFirst (std::uint16_t productId)
{
    return productId == 106 || productId == 125 || productId == 129 || productId == 110;
}

/** A resetter over a rig with one scripted device, stepped by the test. The device acknowledges every
    command unless told otherwise, and the clock reading at each write is kept. */
class ResetRun
{
public:
    enum class Answer
    {
        acknowledge,
        refuse,
        stayQuiet,
        failTheWrite
    };

    ResetRun()
    {
        resetter.finished.connect ([this] (State s)
        {
            finishes.push_back (s);
            finishedAtMs = elapsed();
            deviceIdAtFinish = resetter.deviceId.get();
            finishedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        });
        resetter.progress.changed.connect ([this] (double p) { progressLog.push_back (p); });
        resetter.started.connect ([this] (State s) { startedWith.push_back (s); });
    }

    ScriptedHidRig::Plugged plug (std::uint16_t productId, std::optional<int> troubleAt = std::nullopt,
                                  Answer trouble = Answer::acknowledge)
    {
        {
            const std::lock_guard l (lock);
            writeTimes.clear();
        }
        device = rig.plug (productId, 65, "T" + juce::String (productId));
        auto* d = device.device;
        d->onWrite ([this, d, troubleAt, trouble] (const Bytes& report)
        {
            const std::lock_guard l (lock);
            const int index = static_cast<int> (writeTimes.size());
            writeTimes.push_back (elapsed());
            if (troubleAt == index && trouble == Answer::stayQuiet)
                return;
            const std::uint8_t status = troubleAt == index && trouble == Answer::refuse ? 'N' : 'A';
            d->pushInputReport ({ report[0], report[1], status });
        });
        // A write that fails is not taken: the step before it arms the device to fail its next write.
        failWriteAt = trouble == Answer::failTheWrite ? troubleAt : std::nullopt;
        return device;
    }

    void start()
    {
        startedAtMs = clock.nowMs();
        resetter.deviceId.set (device.id);
        resetter.start();
    }

    std::uint32_t elapsed() { return platform::clock::Clock::elapsedMs (startedAtMs, clock.nowMs()); }

    /** One step as the job's thread makes it: the step, the posts it made, then its wait. */
    void step()
    {
        if (failWriteAt.has_value() && static_cast<int> (writeCount()) == *failWriteAt)
            device.device->failWrites (1);
        const int wait = resetter.useTimeSlice();
        testsupport::runMessageLoopFor (1);
        clock.advance (static_cast<std::uint32_t> (wait));
    }

    /** Steps until the job has finished or the clock is far past its limit. */
    void runToTheEnd()
    {
        const auto before = finishes.size();
        while (finishes.size() == before && elapsed() < 30000)
            step();
    }

    std::size_t writeCount()
    {
        const std::lock_guard l (lock);
        return writeTimes.size();
    }

    /** Whether the registry still writes to the (present) device. */
    bool deviceTakesWrites()
    {
        const std::uint8_t payload[27] {};
        return rig.registry().writeReport (device.id, 9, payload, sizeof (payload));
    }

    testsupport::SteppedClock clock;
    ScriptedHidRig rig;
    juce::TimeSliceThread thread { "never started" };
    Penrik2FactoryResetter resetter { rig.registry(), thread, &clock };

    ScriptedHidRig::Plugged device;
    std::optional<int> failWriteAt;
    std::mutex lock;
    std::vector<std::uint32_t> writeTimes;   // ms after the start, on the job's clock
    std::uint32_t startedAtMs = 0;

    std::vector<State> finishes, startedWith;
    std::vector<double> progressLog;
    std::uint32_t finishedAtMs = 0;
    int deviceIdAtFinish = 0;
    bool finishedOnMessageThread = false;
};
} // namespace

TEST (FactoryResetLists, EveryModelReceivesItsListByteForByte)
{
    const auto lists = expectedReports();
    ASSERT_EQ (lists.size(), 24u) << "19 products with lists, 5 without";

    for (const auto& [productId, expected] : lists)
    {
        ResetRun run;
        SCOPED_TRACE ("product " + std::to_string (productId));

        run.plug (productId);
        run.start();
        run.runToTheEnd();

        ASSERT_EQ (run.finishes.size(), 1u);
        EXPECT_EQ (run.startedWith, std::vector<State> { State::WaitingForDevice });
        EXPECT_TRUE (run.finishedOnMessageThread);
        EXPECT_EQ (run.deviceIdAtFinish, -1) << "the id goes back before finished";

        // What the device received: the fixture's bytes, then zeros up to its output-report length.
        const auto written = run.device.device->getWrittenBytes();
        ASSERT_EQ (written.size(), expected.size());
        for (std::size_t i = 0; i < written.size(); ++i)
        {
            SCOPED_TRACE ("report " + std::to_string (i));
            ASSERT_EQ (written[i].size(), 65u);
            EXPECT_TRUE (std::equal (expected[i].begin(), expected[i].end(), written[i].begin()));
            EXPECT_TRUE (std::all_of (written[i].begin() + (std::ptrdiff_t) expected[i].size(), written[i].end(),
                                      [] (std::uint8_t b) { return b == 0; }));
        }

        if (expected.empty())
        {
            // No list: nothing is sent, and the reset fails once its 16 s are up.
            EXPECT_EQ (run.finishes[0], State::Failed);
            EXPECT_GE (run.finishedAtMs, Penrik2FactoryResetter::timeLimitMs);
            EXPECT_LT (run.finishedAtMs, Penrik2FactoryResetter::timeLimitMs + Penrik2FactoryResetter::stepIntervalMs);
            EXPECT_TRUE (run.progressLog.empty());
            continue;
        }

        EXPECT_EQ (run.finishes[0], State::Done);

        // One command per step; the kits that need it wait 2 s before the first.
        const std::uint32_t first = waitsFirst (productId) ? Penrik2FactoryResetter::extraWaitMs + 500 : 500;
        ASSERT_EQ (run.writeTimes.size(), expected.size());
        for (std::size_t i = 0; i < run.writeTimes.size(); ++i)
            EXPECT_EQ (run.writeTimes[i], first + 500 * i) << i;

        std::vector<double> steps;
        for (std::size_t i = 1; i <= expected.size(); ++i)
            steps.push_back (static_cast<double> (i) / static_cast<double> (expected.size()));
        EXPECT_EQ (run.progressLog, steps);

        // A restart leaves the device marked removed: the registry no longer writes to it.
        const bool restarts = expected.back()[0] == 1;
        EXPECT_EQ (run.deviceTakesWrites(), ! restarts);
    }
}

TEST (FactoryReset, TheFirstFailedCommandEndsTheReset)
{
    struct Case
    {
        const char* label;
        std::uint16_t productId;
        int failingCommand;     // index in the list
        ResetRun::Answer answer;
        int listLength;
        bool restartCommand;    // the failing command is the restart
    };
    const Case cases[] = {
        { "third command refused", 106, 2, ResetRun::Answer::refuse, 10, false },
        { "third command unanswered", 106, 2, ResetRun::Answer::stayQuiet, 10, false },
        { "acknowledged restart refused", 30, 11, ResetRun::Answer::refuse, 12, true },
        { "restart not written", 68, 4, ResetRun::Answer::failTheWrite, 5, true },
    };

    for (const auto& c : cases)
    {
        ResetRun run;
        SCOPED_TRACE (c.label);

        run.plug (c.productId, c.failingCommand, c.answer);
        run.start();
        run.runToTheEnd();

        EXPECT_EQ (run.finishes, std::vector<State> { State::Failed });
        std::vector<double> steps;
        for (int i = 1; i <= c.failingCommand; ++i)
            steps.push_back (static_cast<double> (i) / c.listLength);
        EXPECT_EQ (run.progressLog, steps) << "progress stops at the last command that went through";

        // Nothing after the failing command; a failed write is not even logged by the device.
        const auto sent = static_cast<std::size_t> (c.failingCommand + (c.answer == ResetRun::Answer::failTheWrite ? 0 : 1));
        EXPECT_EQ (run.device.device->getWrittenBytes().size(), sent);
        EXPECT_EQ (run.deviceTakesWrites(), ! c.restartCommand) << "a restart marks the device removed even when it failed";
    }
}

TEST (FactoryReset, ADeviceThatLeavesFailsTheResetWhichRunsAgainOnceItIsBack)
{
    ResetRun run;
    run.plug (106);
    run.start();

    // Unplugged after its second command.
    while (run.progressLog.size() < 2 && run.elapsed() < 30000)
        run.step();
    ASSERT_EQ (run.progressLog.size(), 2u);
    run.rig.remove (run.device);

    run.runToTheEnd();
    EXPECT_EQ (run.finishes, std::vector<State> { State::Failed });
    EXPECT_LE (run.finishedAtMs, Penrik2FactoryResetter::timeLimitMs) << "never waits on past its limit";
    EXPECT_EQ (run.progressLog.back(), 0.2);

    // Back again: the whole list from its start.
    run.plug (106);
    run.start();
    run.progressLog.clear();
    run.runToTheEnd();
    EXPECT_EQ (run.finishes, (std::vector<State> { State::Failed, State::Done }));
    EXPECT_EQ (run.device.device->getWrittenBytes().size(), 10u);
    ASSERT_EQ (run.progressLog.size(), 10u);
    EXPECT_EQ (run.progressLog.front(), 0.1);
    EXPECT_EQ (run.progressLog.back(), 1.0);
}

TEST (FactoryReset, ADeviceThatNeverComesFailsAtTheLimit)
{
    ResetRun run;
    run.device.id = 12345;
    run.start();
    run.runToTheEnd();

    EXPECT_EQ (run.finishes, std::vector<State> { State::Failed });
    EXPECT_GE (run.finishedAtMs, Penrik2FactoryResetter::timeLimitMs);
    EXPECT_LT (run.finishedAtMs, Penrik2FactoryResetter::timeLimitMs + Penrik2FactoryResetter::stepIntervalMs);
}

TEST (FactoryResetThread, RunsOnItsThreadAndLeavesItWhenDone)
{
    ScriptedHidRig rig;
    auto device = rig.plug (112, 65, "rx");
    ScriptedHidRig::acknowledgeAll (*device.device);

    juce::TimeSliceThread thread ("Mixora background");
    thread.startThread();
    {
        Penrik2FactoryResetter resetter (rig.registry(), thread);
        std::vector<State> finishes;
        std::vector<int> idsSeen;
        bool onMessageThread = false;
        resetter.deviceId.changed.connect ([&] (int id) { idsSeen.push_back (id); });
        resetter.finished.connect ([&] (State s)
        {
            finishes.push_back (s);
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        });

        resetter.deviceId.set (device.id);
        resetter.start();
        EXPECT_EQ (thread.getNumClients(), 1);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! finishes.empty(); }, 20000));

        EXPECT_EQ (finishes, std::vector<State> { State::Done });
        EXPECT_TRUE (onMessageThread);
        EXPECT_EQ (idsSeen, (std::vector<int> { device.id, -1 }));
        EXPECT_EQ (thread.getNumClients(), 0);
        EXPECT_EQ (resetter.progress.get(), 1.0);
        EXPECT_EQ (device.device->getWrittenBytes().size(), 1u);

        // Destroyed in the middle of a second reset: it leaves the thread first.
        resetter.deviceId.set (device.id);
        resetter.start();
        ASSERT_TRUE (device.device->waitForWrites (2, 10000));
    }
    EXPECT_EQ (thread.getNumClients(), 0);
    stopThreadAndWait (thread);
}
