#pragma once

#include <support/MessageLoop.h>
#include <support/ScriptedHidRig.h>
#include <support/ScriptedUsbMic.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace usbmictest
{
using testsupport::Bytes;
using testsupport::ScriptedHidRig;
using testsupport::ScriptedUsbMic;

/** A registry with one scripted microphone of the product, answering its parameters. */
struct MicRig
{
    explicit MicRig (std::uint16_t productId, std::uint8_t parameterReport = 8, std::uint8_t processingReport = 4)
        : plugged (rig.plug (productId, 65, "M" + juce::String (productId))),
          mic (*plugged.device, parameterReport, processingReport)
    {
    }

    HidDevices& registry() { return rig.registry(); }
    int id() const { return plugged.id; }
    void clearLog() { plugged.device->clearLog(); }

    ScriptedHidRig rig;
    ScriptedHidRig::Plugged plugged;
    ScriptedUsbMic mic;
};

/** The requests of a log that start with prefix. */
inline std::vector<ScriptedUsbMic::Request> requestsStartingWith (const std::vector<ScriptedUsbMic::Request>& log, const Bytes& prefix)
{
    std::vector<ScriptedUsbMic::Request> out;
    for (const auto& r : log)
        if (r.payload.size() >= prefix.size() && std::equal (prefix.begin(), prefix.end(), r.payload.begin()))
            out.push_back (r);
    return out;
}

inline long millisecondsBetween (testsupport::SteadyTime a, testsupport::SteadyTime b)
{
    return static_cast<long> (std::chrono::duration_cast<std::chrono::milliseconds> (b - a).count());
}

/** How much sooner than its timer's period a timed request may reach the device: the timer's next
    wake is set when it wakes, and the time from a wake (or from the attach) to the request arriving
    varies with the machine's load. */
constexpr long sendLatencyAllowanceMs = 50;
} // namespace usbmictest
