#pragma once

#include "ScriptedUpdatableDevice.h"

#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
/** The over-the-air microphone (product 35) as its firmware update sees it: it takes 'W' with an image
    length on report 2 and answers 'W', 'A'; keeps the bytes of the data reports (report 4: a 16-bit
    length, then the bytes) and answers each chunk but the last with 'C' and its running count in
    bytes 6-9; after the last chunk it sends the completion 'W', 'A'; on 'R' it restarts: it leaves the
    bus and comes back with the same serial.

    Faults: no acknowledgement from a given chunk on, a stale count repeated before the right one,
    leaving the bus after a number of chunks (and staying away until comeBack), staying away after the
    restart. Thread-safe. */
class ScriptedOtaUnit
{
public:
    struct Config
    {
        juce::String serialNumber = "OTA1";
        std::uint16_t productId = 35;
        std::uint32_t outputReportLength = 1027;
    };

    ScriptedOtaUnit (ScriptedHidSystem& system, Config config);

    // ---- script
    /** Chunks from this one on (counted from 1 in each attempt) get no acknowledgement. */
    void dropAcknowledgementsFrom (int chunk);
    /** Before each acknowledgement, the previous count is sent once more. */
    void repeatStaleCounts (bool repeat = true);
    /** Leaves the bus right after taking this many chunks in an attempt, and stays away. */
    void leaveAfterChunks (int count);
    /** After the restart the unit stays away until comeBack. */
    void stayAwayAfterRestart (bool stays = true);
    /** Comes back after it left. */
    void comeBack();

    // ---- state
    /** The image bytes of the last attempt. */
    Bytes getReceived() const;
    /** The length bytes (0-1) of every data report, and whether all after the data were zero. */
    std::vector<std::uint16_t> getChunkLengths() const;
    bool paddingWasZero() const;
    /** The letters on report 2, in order ("WR"). */
    std::string getCommands() const;
    int getDataReports() const;
    int getRestarts() const;
    bool isPresent() const;
    int getDeviceId() const;

private:
    void onReport (const Bytes& report);
    void acknowledge (std::uint32_t count);
    ScriptedUpdatableDevice::Identity identity() const;

    const Config config;
    mutable std::recursive_mutex lock;   // guards everything below
    std::uint32_t announced = 0;
    Bytes received;
    std::vector<std::uint16_t> chunkLengths;
    std::string commands;
    int chunksInAttempt = 0, dropFrom = -1, leaveAfter = -1, dataReports = 0, restarts = 0;
    std::uint32_t lastCount = 0;
    bool repeatStale = false, staysAway = false, zeroPadding = true;
    ScriptedUpdatableDevice device;   // last: its handler uses everything above
};
} // namespace testsupport
