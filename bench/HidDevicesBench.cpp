// Request-and-reply exchanges against a device that answers at once, and the message thread's
// getDeviceInfo latency while a console link keeps the registry's map lock busy.

#include <devices/SendHidCommand.h>
#include <hid/HidDevices.h>
#include <hid/HidSyncMultiClientConnection.h>
#include <support/ScriptedHidSystem.h>

#include <BuildSettings.h>

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>

namespace
{
// Both benchmarks build their scripted device here. The product id and serial given must be the
// ones passed to makeHidDeviceId afterwards, since the id is built separately from this
// description.
testsupport::ScriptedHidDevice::Description describe (std::uint16_t productId, const char* serial, std::uint32_t outputLength)
{
    testsupport::ScriptedHidDevice::Description d;
    d.vendorId = BuildSettings::makerVendorId;
    d.productId = productId;
    d.serialNumber = serial;
    d.outputReportLength = outputLength;
    return d;
}

// Times one whole sendHidCommand call per iteration, with a scripted reply, so no hardware takes
// part.
void sendHidCommandRoundTrip (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI runtime; // the benchmark's thread is the message thread
    testsupport::ScriptedHidSystem system;
    auto& device = system.plug (describe (8, "BENCH", 65));
    // The 2 and 0x41 here are also the first two arguments of sendHidCommand below, so change them
    // together.
    device.answer ({ 2 }, { { { 1, 0x41, 1, 2, 3 } } });

    HidDevices registry (system);
    const auto id = makeHidDeviceId (BuildSettings::makerVendorId, 8, "BENCH");
    // Never read again, but held for the whole loop; declared after registry, it is destroyed
    // before it.
    auto handle = HidDevices::acquire (registry, id);

    const std::uint8_t payload[] { 0x40, 1 };
    std::uint8_t reply[16];
    for (auto _ : state)
    {
        const auto result = sendHidCommand (2, 0x41, payload, sizeof (payload), reply, sizeof (reply), id, registry, true, 1000);
        if (result != HidCommandResult::success)
            state.SkipWithError ("the exchange failed");
        device.clearLog();
    }
    // kIsRate divides by the elapsed time: 10000 iterations in 2 s show as 5000.
    state.counters["round trips/s"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time, because CPU time would leave out what the calling thread spends waiting for the
// reply.
BENCHMARK (sendHidCommandRoundTrip)->UseRealTime();

void getDeviceInfoDuringConsoleLink (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI runtime; // the benchmark's thread is the message thread
    testsupport::ScriptedHidSystem system;
    auto& device = system.plug (describe (56, "CONSOLE", 256));
    device.setWriteDurationMs (1); // a USB write takes about a frame
    // Each written report comes back as input with its first byte set to 4, so the link has
    // reports to read as well as to write.
    device.onWrite ([&device] (const testsupport::Bytes& report)
    {
        testsupport::Bytes input (report.begin(), report.end());
        input[0] = 4;
        device.pushInputReport (std::move (input));
        device.clearLog();
    });

    HidDevices registry (system);
    const auto id = makeHidDeviceId (BuildSettings::makerVendorId, 56, "CONSOLE");
    auto handle = HidDevices::acquire (registry, id);
    auto link = std::make_shared<HidSyncMultiClientConnection> (registry, id);
    link->startLink();

    // 4 MiB in reports of at most 256 bytes is at least 16384 writes, so at 1 ms each about 16 s
    // of traffic.
    juce::MemoryBlock traffic (4u << 20, true); // keeps the transmit thread writing throughout
    link->send (traffic);

    // The mean would hide a single lookup held up by the lock, so the longest one is kept as well.
    double worstUs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto info = registry.getDeviceInfo (id);
        benchmark::DoNotOptimize (info);
        worstUs = std::max (worstUs, std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst us"] = worstUs;

    // Stopped while the handle, registry and scripted system still exist, whether or not all the
    // traffic has gone out.
    link->stopLink();
    link.reset();
}
BENCHMARK (getDeviceInfoDuringConsoleLink)->UseRealTime()->Unit (benchmark::kMicrosecond);
} // namespace
