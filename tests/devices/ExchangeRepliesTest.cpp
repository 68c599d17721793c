// How every exchange judges its reply: a refusal, silence, and devices it must not talk to.

#include "ExchangeTestSupport.h"

#include <devices/StandaloneWirelessCommands.h>
#include <devices/WirelessPackets.h>
#include <devices/usb/ProcessingExchange.h>
#include <devices/usb/UsbMicParameters.h>
#include <firmware/catalogue/WirelessControlCommands.h>
#include <sync/SupportedUsbDevice.h>

#include <functional>
#include <future>

using namespace exchangetest;

namespace
{
// One call of every kind against one device, each with its own output, which starts as a sentinel
// and is checked afterwards.
struct Calls
{
    HidDevices& registry;
    int id;

    std::uint8_t out[4] { 0xEE, 0xEE, 0xEE, 0xEE };
    juce::String name { "kept" };
    std::uint32_t serial = 0xEEEEEEEE;
    bool low = true;
    std::uint8_t value = 0xEE;
    WirelessPackets::ControlPayload report1Reply {};
    std::uint8_t rawReply[36] {};
    ProcessingExchange::Packet processingReply {};
    CompactTransmitterStatus compact = [] { CompactTransmitterStatus s; s.firmwareWord = 0xEEEE; return s; }();

    struct Call
    {
        const char* name;
        std::uint32_t budgetMs;
        std::function<bool()> run;
    };

    std::vector<Call> wireless()
    {
        const std::uint8_t one = 1;
        return {
            { "set", 250, [this, one] { return sendWirelessSetCommand (registry, id, 36, 6, &one, 1, 0); } },
            { "get", 2000, [this] { return sendWirelessGetCommand (registry, id, 36, 6, out, 4, 0); } },
            { "byte", 250, [this] { return sendWirelessByte (registry, id, 36, 24, 13, 1, true); } },
            { "name write", 250, [this] { return writeWirelessName (registry, id, 36, "Mic", 3); } },
            { "name read", 2000, [this] { return readWirelessName (registry, id, 36, name, 3); } },
            { "battery", 2000, [this] { return queryBatteryLow (low, registry, id); } },
            { "volume serial", 2000, [this] { return queryVolumeSerial (id, registry, serial); } },
            { "B", 2000, [this] { return sendWirelessQueryB (id, value, registry); } },
            { "N", 2000, [this] { return sendWirelessModeCommand (id, registry, false, true); } },
            { "probe", 4000, [this] { return probeWirelessDevice (id, registry); } },
        };
    }

    // Calls judged on the reply's arrival alone, not on 'A'.
    std::vector<Call> unacknowledged()
    {
        return {
            { "U", 250, [this] { return queryCompactTransmitterStatus (registry, id, 0, compact); } },
            { "raw report 1", 250, [this] { return exchangeWirelessReport1 (registry, id, { 'M', 3 }, report1Reply); } },
            { "raw report 9", 250, [this] { const std::uint8_t packet[36] { 44 }; return exchangeWirelessRaw (registry, id, 36, packet, 250, rawReply); } },
        };
    }

    std::vector<Call> usb()
    {
        return {
            { "parameter set", 2000, [this] { return setUsbMicParameter (registry, id, 12, 1); } },
            { "parameter get", 2000, [this] { return getUsbMicParameter (registry, id, 12, value); } },
            { "processing get", 500, [this] { return getProcessingBlock (registry, id, 1, processingReply); } },
            { "processing set", 500, [this] { return setProcessingField (registry, id, 1, 2, {}); } },
        };
    }

    void expectOutputsKept() const
    {
        EXPECT_EQ (out[0], 0xEE);
        EXPECT_EQ (name, "kept");
        EXPECT_EQ (serial, 0xEEEEEEEEu);
        EXPECT_TRUE (low);
        EXPECT_EQ (value, 0xEE);
        EXPECT_EQ (report1Reply[0], 0);
        EXPECT_EQ (rawReply[0], 0);
        EXPECT_EQ (processingReply[0], 0);
        EXPECT_EQ (compact.firmwareWord, 0xEEEEu);
    }
};
} // namespace

// A reply that echoes the command but lacks 'A' is taken (the registry holds no report afterwards) and
// refused: false, outputs untouched.
TEST (ExchangeReplies, RefusalFailsAndKeepsTheOutput)
{
    ScriptedHidRig rig;
    const auto rx = rig.plug (31, 65, "rx");
    const auto mic = rig.plug (21, 65, "mic");
    ScriptedHidRig::refuseAll (*rx.device);
    ScriptedHidRig::refuseAll (*mic.device);

    for (auto [plugged, which] : { std::pair { rx, 0 }, std::pair { mic, 1 } })
    {
        Calls calls { rig.registry(), plugged.id };
        for (const auto& call : which == 0 ? calls.wireless() : calls.usb())
        {
            SCOPED_TRACE (call.name);
            EXPECT_FALSE (call.run());
            std::uint8_t left[4];
            EXPECT_FALSE (rig.registry().readInputReport (plugged.id, left, 4, 20)) << "the reply was consumed";
        }
        calls.expectOutputsKept();
    }
}

// Against a silent device every call fails, and none gives up before its own budget, as measured
// from the device's log of the write. The calls run at once, each on a registry of its own.
TEST (ExchangeReplies, SilenceFailsAfterTheBudget)
{
    struct Run
    {
        std::unique_ptr<ScriptedHidRig> rig = std::make_unique<ScriptedHidRig>();
        std::unique_ptr<Calls> calls;
        ScriptedHidRig::Plugged plugged;
        Calls::Call call;
        std::future<std::pair<bool, long>> result;
    };

    std::vector<Run> runs;
    const auto add = [&] (std::uint16_t productId, auto list)
    {
        for (std::size_t i = 0;; ++i)
        {
            Run run;
            run.plugged = run.rig->plug (productId);
            run.plugged.device->setSilent (true);
            run.calls = std::make_unique<Calls> (Calls { run.rig->registry(), run.plugged.id });
            const auto calls = (run.calls.get()->*list)();
            if (i >= calls.size())
                return;
            run.call = calls[i];
            runs.push_back (std::move (run));
        }
    };
    add (31, &Calls::wireless);
    add (31, &Calls::unacknowledged);
    add (21, &Calls::usb);

    for (auto& run : runs)
        run.result = std::async (std::launch::async, [&run]
        {
            const bool ok = run.call.run();
            return std::pair { ok, millisecondsSinceFirstWrite (*run.plugged.device) };
        });

    for (auto& run : runs)
    {
        SCOPED_TRACE (run.call.name);
        const auto [ok, elapsedMs] = run.result.get();
        EXPECT_FALSE (ok);
        // The wait counts whole milliseconds of the millisecond counter from the write: up to one of
        // them may have passed unseen before it started.
        EXPECT_GE (elapsedMs, static_cast<long> (run.call.budgetMs) - 1);
        run.calls->expectOutputsKept();
    }
}

// Devices the exchanges must not talk to see no write at all: products without a microphone report
// id, a listed product of another vendor, a device that has left.
TEST (ExchangeReplies, NoWriteWithoutAReportIdOrADevice)
{
    supportedUsbDevices.push_back ({ BuildSettings::secondVendorId, 21, SupportedUsbDevice::noUpdateMode, "Foreign" });
    ScriptedHidRig rig;

    std::vector<ScriptedHidRig::Plugged> devices;
    for (std::uint16_t productId : { 52, 59, 63, 31 })
        devices.push_back (rig.plug (productId, 65, "P" + juce::String (productId)));
    devices.push_back (rig.plug (21, 65, "foreign", BuildSettings::secondVendorId));
    const auto gone = rig.plug (21, 65, "gone");
    rig.remove (gone);
    supportedUsbDevices.pop_back();

    for (const auto& plugged : devices)
    {
        Calls calls { rig.registry(), plugged.id };
        for (const auto& call : calls.usb())
            EXPECT_FALSE (call.run()) << call.name;
        EXPECT_TRUE (plugged.device->getWrittenBytes().empty());
    }

    Calls calls { rig.registry(), gone.id };
    auto all = calls.wireless();
    for (auto list : { calls.unacknowledged(), calls.usb() })
        all.insert (all.end(), list.begin(), list.end());
    for (const auto& call : all)
        EXPECT_FALSE (call.run()) << call.name;
    EXPECT_FALSE (sendMassStorageCommand (gone.id, rig.registry()));
    EXPECT_FALSE (sendWirelessModeCommand (gone.id, rig.registry(), true, true));
    EXPECT_TRUE (gone.device->getWrittenBytes().empty());
    calls.expectOutputsKept();
}
