#pragma once

#include "ExchangeTestSupport.h"

#include <support/MessageLoop.h>

#include <juce_events/juce_events.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace wirelesstest
{
using testsupport::Bytes;
using testsupport::ScriptedHidDevice;

/** Answers a wireless unit's packets as the device would, from tables the test may change at any time
    (the polls ask from their timer threads):
    - report 9: a get [command, 1, sub] gets [command, 'A', data...] from the get table (zeros for a
      command without an entry), or [command, 'N'] when refused; every other packet is acknowledged;
    - report 1: 'B' answers the mode byte, 'U' the compact status of channel byte 1 - 1 (none set: no
      answer), every other letter 'A';
    - report 15: the volume serial, or 'N' when none is set. */
class WirelessUnitScript
{
public:
    explicit WirelessUnitScript (ScriptedHidDevice& d) : device (d)
    {
        device.onWrite ([this] (const Bytes& report) { answer (report); });
    }

    ~WirelessUnitScript() { device.onWrite ({}); }

    void setGet (std::uint8_t command, Bytes data)
    {
        const std::lock_guard l (lock);
        gets[command] = std::move (data);
        refused.erase (command);
    }

    void refuseGet (std::uint8_t command)
    {
        const std::lock_guard l (lock);
        refused.insert (command);
    }

    void setModeByte (std::uint8_t mode)
    {
        const std::lock_guard l (lock);
        modeByte = mode;
    }

    /** Reply bytes after the report id and 'U' (firmware word from the second byte on). */
    void setCompactStatus (int channel, Bytes afterLetter)
    {
        const std::lock_guard l (lock);
        compact[channel] = std::move (afterLetter);
    }

    void setVolumeSerial (std::optional<std::uint32_t> serial)
    {
        const std::lock_guard l (lock);
        volumeSerial = serial;
    }

private:
    void answer (const Bytes& report)
    {
        if (report.size() < 3)
            return;

        Bytes reply;
        {
            const std::lock_guard l (lock);
            const auto first = report[1];
            if (report[0] == 9)
            {
                const bool get = report[2] == 1;
                reply = { 9, first, static_cast<std::uint8_t> (get && refused.count (first) ? 'N' : 'A') };
                if (get && ! refused.count (first))
                    if (const auto found = gets.find (first); found != gets.end())
                        reply.insert (reply.end(), found->second.begin(), found->second.end());
            }
            else if (report[0] == 1 && first == 'U')
            {
                const auto found = compact.find (report[2] - 1);
                if (found == compact.end())
                    return;
                reply = { 1, 'U' };
                reply.insert (reply.end(), found->second.begin(), found->second.end());
            }
            else if (report[0] == 1)
            {
                reply = { 1, first, 'A', static_cast<std::uint8_t> (first == 'B' ? modeByte : 0) };
            }
            else if (report[0] == 15)
            {
                const auto s = volumeSerial.value_or (0);
                reply = { 15, 0, static_cast<std::uint8_t> (volumeSerial ? 'A' : 'N'), 0, static_cast<std::uint8_t> (s),
                          static_cast<std::uint8_t> (s >> 8), static_cast<std::uint8_t> (s >> 16), static_cast<std::uint8_t> (s >> 24) };
            }
            else
            {
                return;
            }
        }
        device.pushInputReport (std::move (reply));
    }

    ScriptedHidDevice& device;
    std::mutex lock;
    std::map<std::uint8_t, Bytes> gets;
    std::set<std::uint8_t> refused;
    std::map<int, Bytes> compact;
    std::uint8_t modeByte = 0;
    std::optional<std::uint32_t> volumeSerial;
};

/** A status record packed by Python's struct module from name=value fields (status_record.py). */
inline Bytes statusRecord (const juce::StringArray& fields)
{
    juce::ChildProcess process;
    juce::StringArray arguments { "/usr/bin/python3", MIXORA_STATUS_RECORD_SCRIPT };
    arguments.addArray (fields);
    if (! process.start (arguments))
    {
        ADD_FAILURE() << "cannot start the record script";
        return {};
    }
    const auto output = process.readAllProcessOutput().trim();
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    return exchangetest::bytesFromHex (output);
}

inline Bytes nameField (const char* name)
{
    Bytes field (name, name + std::strlen (name));
    field.resize (22, 0);
    return field;
}

/** Runs the message loop until everything posted before the call has run. */
inline void drainMessages()
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([done] { return done->load(); }, 10000));
}

/** Runs the message loop until every timer call due within ms has run: a call scheduled for later runs
    after them. */
inline void runTimersDueWithin (int ms)
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::Timer::callAfterDelay (ms, [done] { *done = true; });
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([done] { return done->load(); }, 20000));
}

/** The first length payload bytes of every report-9 packet written: [command, sub, data...] for a set,
    [command, 1, sub] for a get. */
inline std::vector<Bytes> packetsOf (const ScriptedHidDevice& device, std::size_t length = 3)
{
    std::vector<Bytes> packets;
    for (const auto& report : device.getWrittenBytes())
        if (report.size() > length && report[0] == 9)
            packets.emplace_back (report.begin() + 1, report.begin() + 1 + static_cast<std::ptrdiff_t> (length));
    return packets;
}

/** The packets of packetsOf whose command is one of commands. */
inline std::vector<Bytes> packetsWithCommand (const ScriptedHidDevice& device, std::set<std::uint8_t> commands)
{
    std::vector<Bytes> found;
    for (auto& p : packetsOf (device))
        if (commands.count (p[0]))
            found.push_back (p);
    return found;
}
} // namespace wirelesstest
