/*
 * Simulates a microphone that takes a firmware image in chunks, so that an update can be run
 * against it with faults switched on. Written reports arrive in onReport: a 'W' command opens an
 * attempt, data reports append to the image until it reaches the announced length, and 'R'
 * restarts the unit. Answers go out through the underlying device, which also does the leaving and
 * returning. The image and the chunk count start afresh at 'W', while chunk lengths, commands and
 * the padding result run on across attempts.
 */
#include "ScriptedOtaUnit.h"

#include <algorithm>

namespace testsupport
{
namespace
{
constexpr std::uint8_t commandReport = 2, dataReport = 4, acknowledgementReport = 3;
constexpr std::size_t replyBytes = 12, acknowledgementBytes = 15;
} // namespace

// The device is the last member to be built: identity() reads config, and the handler may use the
// other fields once the device is plugged in.
ScriptedOtaUnit::ScriptedOtaUnit (ScriptedHidSystem& system, Config c)
    : config (std::move (c)), device (system, identity(), [this] (const Bytes& report) { onReport (report); })
{
}

ScriptedUpdatableDevice::Identity ScriptedOtaUnit::identity() const
{
    ScriptedUpdatableDevice::Identity id;
    id.productId = config.productId;
    id.serialNumber = config.serialNumber;
    id.versionNumber = ScriptedUpdatableDevice::versionNumberOf (1, 0, 0);
    id.outputReportLength = config.outputReportLength;
    return id;
}

//==============================================================================
void ScriptedOtaUnit::dropAcknowledgementsFrom (int chunk)
{
    std::lock_guard guard (lock);
    dropFrom = chunk;
}

void ScriptedOtaUnit::repeatStaleCounts (bool repeat)
{
    std::lock_guard guard (lock);
    repeatStale = repeat;
}

void ScriptedOtaUnit::leaveAfterChunks (int count)
{
    std::lock_guard guard (lock);
    leaveAfter = count;
}

void ScriptedOtaUnit::stayAwayAfterRestart (bool stays)
{
    std::lock_guard guard (lock);
    staysAway = stays;
}

// The scripted departure is cleared first, or the chunk count, which stands until the next 'W',
// would send the unit away again at its next chunk.
void ScriptedOtaUnit::comeBack()
{
    std::lock_guard guard (lock);
    leaveAfter = -1;
    if (! device.isPresent())
        device.comeBack (identity());
}

Bytes ScriptedOtaUnit::getReceived() const
{
    std::lock_guard guard (lock);
    return received;
}

std::vector<std::uint16_t> ScriptedOtaUnit::getChunkLengths() const
{
    std::lock_guard guard (lock);
    return chunkLengths;
}

bool ScriptedOtaUnit::paddingWasZero() const
{
    std::lock_guard guard (lock);
    return zeroPadding;
}

std::string ScriptedOtaUnit::getCommands() const
{
    std::lock_guard guard (lock);
    return commands;
}

int ScriptedOtaUnit::getDataReports() const
{
    std::lock_guard guard (lock);
    return dataReports;
}

int ScriptedOtaUnit::getRestarts() const
{
    std::lock_guard guard (lock);
    return restarts;
}

bool ScriptedOtaUnit::isPresent() const { return device.isPresent(); }

int ScriptedOtaUnit::getDeviceId() const { return device.getDeviceId(); }

//==============================================================================
void ScriptedOtaUnit::acknowledge (std::uint32_t count)
{
    Bytes report (acknowledgementBytes + 1, 0);
    report[0] = acknowledgementReport;
    report[1] = 'C';
    // The count goes out low byte first: 1000 is 0x3E8, so bytes 7 to 10 hold E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        report[static_cast<std::size_t> (7 + i)] = static_cast<std::uint8_t> (count >> (8 * i));
    device.reply (std::move (report));
}

void ScriptedOtaUnit::onReport (const Bytes& report)
{
    if (report.size() < 2)
        return;

    std::lock_guard guard (lock);

    if (report[0] == commandReport)
    {
        const auto letter = report[1];
        commands += static_cast<char> (letter);
        if (letter == 'W' && report.size() >= 6)
        {
            announced = static_cast<std::uint32_t> (report[2]) | static_cast<std::uint32_t> (report[3]) << 8
                        | static_cast<std::uint32_t> (report[4]) << 16 | static_cast<std::uint32_t> (report[5]) << 24;
            received.clear();
            chunksInAttempt = 0;
            lastCount = 0;
            Bytes answer (replyBytes + 1, 0);
            answer[0] = commandReport;
            answer[1] = 'W';
            answer[2] = 'A';
            device.reply (answer);
            if (announced == 0)
                device.reply (answer);   // nothing to take: done at once
        }
        else if (letter == 'R')
        {
            ++restarts;
            if (staysAway)
                device.leave();
            else
                device.reenumerate (identity());
        }
        return;
    }

    if (report[0] != dataReport || report.size() < 3)
        return;

    ++dataReports;
    ++chunksInAttempt;
    const auto n = static_cast<std::uint16_t> (report[1] | report[2] << 8);
    chunkLengths.push_back (n);
    // The length field may claim more than arrived, so the copy stops at the end of the report:
    // 1027 bytes hold at most 1024 behind the 3-byte header.
    const auto available = std::min<std::size_t> (n, report.size() - 3);
    received.insert (received.end(), report.begin() + 3, report.begin() + 3 + static_cast<std::ptrdiff_t> (available));
    if (! std::all_of (report.begin() + 3 + static_cast<std::ptrdiff_t> (available), report.end(), [] (std::uint8_t b) { return b == 0; }))
        zeroPadding = false;

    // The chunk is already stored and counted here: with leaveAfter 3 the third chunk is kept but
    // gets no answer.
    if (leaveAfter >= 0 && chunksInAttempt >= leaveAfter)
    {
        device.leave();
        return;
    }

    const auto count = static_cast<std::uint32_t> (received.size());
    if (count >= announced)
    {
        Bytes completion (replyBytes + 1, 0);
        completion[0] = commandReport;
        completion[1] = 'W';
        completion[2] = 'A';
        device.reply (std::move (completion));
        return;
    }

    // Comes after the completion check, so dropping acknowledgements does not hold back the
    // completion.
    if (dropFrom > 0 && chunksInAttempt >= dropFrom)
        return;
    // With counts 100 and then 200, the second chunk is answered by 100 and 200; the first has no
    // earlier count to repeat.
    if (repeatStale && lastCount > 0)
        acknowledge (lastCount);
    acknowledge (count);
    lastCount = count;
}
} // namespace testsupport
