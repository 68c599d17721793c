/*
 * Runs VirtualDriverClient against simulated drivers and compares, as lines of text, what it asks
 * of the driver and what it reports. A test signals the driver, the client's threads call the
 * static functions of Recorder, and waitFor holds the test until the lines arrive. Rig joins
 * driver, client and recorder where the client runs its own threads; CycleDrivenDriver calls the
 * client itself. In both, an endpoint is reported started when first served, and stopped when a
 * period ends without it.
 */
#include <engine/VirtualDriverClient.h>
#include <platform/audio/RealtimeScope.h>

#include <support/SimulatedVirtualDriver.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using testsupport::SimulatedVirtualDriver;

namespace
{
/** What the client's threads reported, in order, as text. */
struct Recorder
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    // Set before the first signal by the tests that compare data lines: positions are printed as
    // offsets from it, not as addresses.
    float* bufferStart = nullptr;

    void add (std::string event)
    {
        {
            std::lock_guard guard (lock);
            events.push_back (std::move (event));
        }
        changed.notify_all();
    }

    /** Waits until count events arrived (at most 2 s); the events. */
    std::vector<std::string> waitFor (size_t count)
    {
        std::unique_lock guard (lock);
        // On a timeout the events so far are returned, so a missing one shows as a failed
        // comparison and not as a hang.
        changed.wait_for (guard, std::chrono::seconds (2), [&] { return events.size() >= count; });
        return events;
    }

    // The client's threads call these inside their real-time scopes: the test's record of the calls
    // (text, a lock) is not part of the real-time path.
    static void data (void* context, int index, int channels, float* half, int samples)
    {
        // Stands first, so that building the text and taking the lock both fall within the
        // allowance.
        const platform::audio::RealtimeAllowance testRecord;
        auto* r = static_cast<Recorder*> (context);
        if (r == nullptr)
            return;
        r->add ("data " + std::to_string (index) + " ch " + std::to_string (channels) + " at "
                + std::to_string (half - r->bufferStart) + " x" + std::to_string (samples));
    }

    static void state (void* context, int index, bool started)
    {
        const platform::audio::RealtimeAllowance testRecord;
        static_cast<Recorder*> (context)->add (std::to_string (index) + (started ? " started" : " stopped"));
    }

    // The mask has one bit for each endpoint served in the period: 12 = 4 + 8 means endpoints 2
    // and 3.
    static void cycle (void* context, std::uint32_t mask)
    {
        const platform::audio::RealtimeAllowance testRecord;
        static_cast<Recorder*> (context)->add ("cycle " + std::to_string (mask));
    }

    static void tick (void* context, std::uint32_t value)
    {
        const platform::audio::RealtimeAllowance testRecord;
        static_cast<Recorder*> (context)->add ("tick " + std::to_string (value));
    }
};

struct Rig
{
    Rig()
    {
        auto owned = std::make_unique<SimulatedVirtualDriver>();
        // The client takes ownership below; this pointer is kept for signalling and is valid only
        // until client is reset.
        driver = owned.get();
        driver->setGrantedSize (1024);
        driver->setEndpointIdentifier (0, "SWD\\MMDEVAPI\\{0.0.1.00000000}.{5f1a}");
        driver->setEndpointIdentifier (3, "plain-endpoint-id");
        client = std::make_unique<VirtualDriverClient> (std::move (owned));
        client->setDataCallback (&Recorder::data);
    }

    SimulatedVirtualDriver* driver;
    std::unique_ptr<VirtualDriverClient> client;
    // Declared after client and so destroyed before it. A test must reset client first, as its
    // threads may still report here.
    Recorder recorder;
};
} // namespace

// Each case returns what happened as lines of text.
TEST (VirtualDriverClient, DriverProtocolCases)
{
    struct Case
    {
        const char* label;
        std::function<std::vector<std::string> (Rig&)> run;
        std::vector<std::string> expected;
    };

    const Case cases[] = {
        { "construction starts the stream with 10 ms; a restart with 5 ms asks for 960",
          [] (Rig& r) {
              // getRequests returns the whole log without emptying it, so the second read repeats
              // the first entry. That is why "start 1920" is expected twice for a single start.
              auto log = r.driver->getRequests();
              r.client->restart (5);
              for (const auto& line : r.driver->getRequests())
                  log.push_back (line);
              return log;
          },
          { "start 1920", "start 1920", "stop", "start 960" } },
        { "starting a running stream sends nothing and answers true",
          [] (Rig& r) {
              r.driver->clearRequests();
              // A running stream does not take up the 5 ms: the period stays at the 1920 of the 10
              // ms start.
              const bool ok = r.client->startStream (5);
              auto log = r.driver->getRequests();
              log.push_back (ok ? "true" : "false");
              log.push_back (std::to_string (r.client->getPeriod()));
              return log;
          },
          { "true", "1920" } },
        { "opening an open endpoint is refused and sends nothing",
          [] (Rig& r) {
              std::uint32_t granted = 0;
              // Braced initialisers are evaluated from left to right, so granted is read after
              // openEndpoint has written it.
              std::vector<std::string> log { r.client->openEndpoint (3, granted, &r.recorder) ? "opened" : "refused",
                                             std::to_string (granted) };
              r.driver->clearRequests();
              log.push_back (r.client->openEndpoint (3, granted, &r.recorder) ? "opened" : "refused");
              for (const auto& line : r.driver->getRequests())
                  log.push_back (line);
              return log;
          },
          { "opened", "1024", "refused" } },
        { "the half the driver is not in goes to the callback",
          [] (Rig& r) {
              std::uint32_t granted = 0;
              r.client->openEndpoint (2, granted, &r.recorder);
              r.recorder.bufferStart = r.driver->getBuffer (2);
              r.driver->signalHalf (2, 512); // at half: the first half is free
              r.recorder.waitFor (2);
              r.driver->signalHalf (2, 511); // below half: the second
              return r.recorder.waitFor (3);
          },
          { "2 started", "data 2 ch 2 at 0 x512", "data 2 ch 2 at 512 x512" } },
        { "started once while serving (two halves in the period), stopped once at the cycle after it stops",
          [] (Rig& r) {
              std::uint32_t granted = 0;
              r.client->openEndpoint (1, granted, nullptr); // a null context: the data callback does nothing
              r.driver->signalHalf (1, 0);
              // The waits let the expected lines arrive before the next signals go out, which
              // fixes their order. Endpoint 1 is bit 1, so its mask is 2; the second cycle follows
              // with no half in between, so the endpoint stops and the mask is 0.
              r.recorder.waitFor (1);
              r.driver->signalHalf (1, 0);
              r.driver->signalCycle();
              r.recorder.waitFor (2);
              r.driver->signalCycle();
              return r.recorder.waitFor (4);
          },
          { "1 started", "cycle 2", "1 stopped", "cycle 0" } },
        { "the tick passes the status word on",
          [] (Rig& r) {
              r.driver->signalTick (77);
              return r.recorder.waitFor (1);
          },
          { "tick 77" } },
        { "names from the first brace on, or whole",
          [] (Rig& r) {
              return std::vector<std::string> { r.client->getEndpointName (0).toStdString(), r.client->getEndpointName (3).toStdString(),
                                                r.client->getEndpointName (5).toStdString() };
          },
          { "{0.0.1.00000000}.{5f1a}", "plain-endpoint-id", "" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new Rig for each case keeps its requests and events out of the next one.
        Rig rig;
        rig.client->setEndpointStateCallback (&Recorder::state, &rig.recorder);
        rig.client->setCycleCallback (&Recorder::cycle, &rig.recorder);
        rig.client->setTickCallback (&Recorder::tick, &rig.recorder);
        const auto observed = c.run (rig);
        rig.client.reset();
        EXPECT_EQ (observed, c.expected);
    }
}

TEST (VirtualDriverClient, WithoutADriverEveryRequestFailsAndTheThreadsWait)
{
    VirtualDriverClient client (std::make_unique<platform::audio::NoVirtualDriver>());
    std::uint32_t granted = 0;
    EXPECT_FALSE (client.openDevice());
    EXPECT_FALSE (client.openEndpoint (0, granted, nullptr));
    EXPECT_FALSE (client.startStream (10));
    EXPECT_EQ (client.getPeriod(), 0u);
    EXPECT_EQ (client.getEndpointName (0), "");
    // A restart gives no result to check, so the period, still 0, shows that no stream came up.
    client.restart (5);
    EXPECT_EQ (client.getPeriod(), 0u);
}

TEST (VirtualDriverClient, EndpointsOpenAndCloseWhileTheThreadsRun)
{
    Rig rig;
    std::atomic<bool> running { true };
    std::thread driverSide ([&] {
        std::uint32_t position = 0;
        while (running.load())
        {
            for (int i = 0; i < 8; ++i)
                rig.driver->signalHalf (i, position);
            rig.driver->signalCycle();
            rig.driver->signalTick (position);
            // Steps through 0, 256, 512 and 768, so both halves of the 1024 buffer are served: the
            // second for 0 and 256, the first for the others.
            position = (position + 256) % 1024;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int round = 0; round < 200; ++round)
    {
        const int index = round % 8;
        std::uint32_t granted = 0;
        rig.client->openEndpoint (index, granted, round % 3 == 0 ? nullptr : &rig.recorder);
        rig.client->setCycleCallback (round % 2 == 0 ? &Recorder::cycle : nullptr, &rig.recorder);
        // Every fifth round closes everything; in between, endpoints stay open and several are
        // served at a time.
        if (round % 5 == 0)
            rig.client->closeAllEndpoints();
        else
            rig.client->closeEndpoint ((index + 3) % 8);
        rig.client->openDevice();
    }

    // The driver thread must be joined before the client is reset, because it uses the driver the
    // client owns.
    running.store (false);
    driverSide.join();
    rig.client.reset();
    // The order of events varies from run to run, so none are compared: the test passes by getting
    // through the rounds and the shutdown.
    SUCCEED();
}

namespace
{
/** A driver that runs the endpoints itself, as a sound server does: the test plays its real-time
    thread and calls the client's cycle handler directly. */
class CycleDrivenDriver final : public platform::audio::VirtualDriver
{
public:
    bool open() override { return true; }
    void close() override {}
    bool openEndpoint (int, platform::audio::EndpointOpenBlock& block) override
    {
        block.bufferSize = 1920;
        return true;
    }
    bool closeEndpoint (int) override { return true; }
    bool startStream (platform::audio::DriverStartBlock&) override { return true; }
    bool stopStream() override { return true; }
    juce::String getEndpointIdentifier (int index) override { return "node_" + juce::String (index); }
    int waitForEndpointOrCycle (int) override
    {
        // Counted so the test can tell whether the client ran a waiting thread of its own.
        ++*waits;
        return -1;
    }
    bool waitForTick (int) override
    {
        ++*waits;
        return false;
    }
    bool runsEndpointThreads() const override { return true; }
    void setCycleHandler (platform::audio::EndpointCycleHandler* h) override { handler = h; }

    platform::audio::EndpointCycleHandler* handler = nullptr;
    std::atomic<int>* waits = nullptr; // outlives the driver, which the client owns
};
} // namespace

// With a driver that runs the endpoints, each of its cycles is one data call with that cycle's frames;
// an endpoint that comes round again ends the period, and a lost server stops everything at once.
TEST (VirtualDriverClient, CyclesFromADriverThatRunsTheEndpoints)
{
    std::atomic<int> waits { 0 };
    auto owned = std::make_unique<CycleDrivenDriver>();
    auto* driver = owned.get();
    // Set before the client is built, since a thread started by its constructor would count
    // through this pointer at once.
    driver->waits = &waits;
    Recorder recorder;
    // Room for 240 frames of two channels, which is why the data lines read x480.
    std::vector<float> buffer (2 * 240);
    recorder.bufferStart = buffer.data();
    {
        VirtualDriverClient client (std::move (owned));
        ASSERT_NE (driver->handler, nullptr);
        client.setDataCallback (&Recorder::data);
        client.setEndpointStateCallback (&Recorder::state, &recorder);
        client.setCycleCallback (&Recorder::cycle, &recorder);
        std::uint32_t granted = 0;
        ASSERT_TRUE (client.openEndpoint (2, granted, &recorder));
        ASSERT_TRUE (client.openEndpoint (3, granted, &recorder));
        EXPECT_EQ (client.getEndpointName (3), "node_3");

        // The first two calls start endpoints 2 and 3. The third is endpoint 2 again, so the
        // period closes with mask 4 + 8 = 12 before its data call. The fourth closes a period
        // without endpoint 3, which stops, and the mask is 4.
        for (int index : { 2, 3, 2, 2 })
            driver->handler->endpointCycle (index, buffer.data(), 240);
        // Closes the last period without another cycle: endpoint 2 stops and the mask is 0.
        driver->handler->endpointsGone();
        // Gives a thread of the client, had it started one, time to show up in waits.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    EXPECT_EQ (waits.load(), 0); // the client ran no threads of its own
    EXPECT_EQ (recorder.events, (std::vector<std::string> {
                                    "2 started", "data 2 ch 2 at 0 x480", "3 started", "data 3 ch 2 at 0 x480",
                                    "cycle 12", "data 2 ch 2 at 0 x480",
                                    "3 stopped", "cycle 4", "data 2 ch 2 at 0 x480",
                                    "2 stopped", "cycle 0" }));
}
