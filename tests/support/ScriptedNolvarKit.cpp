/*
 * Plays a kit during its firmware update: written reports reach handle, which answers commands
 * itself and passes image blocks to handleBlock. A start command stores its target in updating and
 * sets that target's offset to 0; each accepted block then lands at the offset and moves it on. A
 * restart takes two steps: 'R' takes the kit off the bus and a later service() brings it back. No
 * call into device is made with the lock held.
 */
#include "ScriptedNolvarKit.h"

#include <algorithm>

namespace testsupport
{
namespace
{
constexpr std::uint8_t controlReportId = 1;
constexpr std::uint8_t transmitterBlockReportId = 0x41;
constexpr std::uint8_t receiverBlockReportId = 7;
constexpr int receiverTarget = 2;
} // namespace

// identity() reads config while device is being built, so config must stay declared before device.
ScriptedNolvarKit::ScriptedNolvarKit (ScriptedHidSystem& system, Config c)
    : config (std::move (c)), device (system, identity(), [this] (const Bytes& report) { handle (report); })
{
}

std::uint32_t ScriptedNolvarKit::versionWord (std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    // Version 1.2.3 gives 0x100 | 0x20 | 0x3 = 0x123. Minor and patch keep four bits each, so 16
    // would turn into 0.
    return static_cast<std::uint32_t> (major) << 8 | static_cast<std::uint32_t> (minor & 0x0F) << 4 | (patch & 0x0Fu);
}

ScriptedUpdatableDevice::Identity ScriptedNolvarKit::identity() const
{
    ScriptedUpdatableDevice::Identity id;
    id.productId = config.productId;
    id.serialNumber = config.serialNumber;
    id.versionNumber = ScriptedUpdatableDevice::versionNumberOf (config.version[0], config.version[1], config.version[2]);
    id.outputReportLength = config.outputReportLength;
    return id;
}

//==============================================================================
void ScriptedNolvarKit::refuseTransmitterStart (bool refuses)
{
    std::lock_guard guard (lock);
    refusesStart = refuses;
}

void ScriptedNolvarKit::silenceVersionQuery (bool silent)
{
    std::lock_guard guard (lock);
    silentVersion = silent;
}

void ScriptedNolvarKit::scriptBlockAnswer (Bytes answer)
{
    std::lock_guard guard (lock);
    blockAnswers.push_back (std::move (answer));
}

void ScriptedNolvarKit::leaveAfterBlocks (int count)
{
    std::lock_guard guard (lock);
    leaveAfter = count;
}

void ScriptedNolvarKit::stayAwayAfterRestart (bool stays)
{
    std::lock_guard guard (lock);
    staysAway = stays;
}

void ScriptedNolvarKit::leave()
{
    {
        std::lock_guard guard (lock);
        away = true;
        // Cancels a pending restart, so that service() doesn't bring the kit back.
        restartPending = false;
    }
    device.leave();
}

void ScriptedNolvarKit::comeBack()
{
    {
        std::lock_guard guard (lock);
        away = false;
        // Otherwise the next block would find the count already reached and the kit would leave
        // again.
        leaveAfter.reset();
    }
    device.comeBack (identity());
}

void ScriptedNolvarKit::service()
{
    {
        std::lock_guard guard (lock);
        // With staysAway the restart remains pending, so a service() after stayAwayAfterRestart
        // (false) still brings the kit back.
        if (! restartPending || staysAway)
            return;
        restartPending = false;
        away = false;
    }
    device.comeBack (identity());
}

//==============================================================================
int ScriptedNolvarKit::getDeviceId() const { return device.getDeviceId(); }
bool ScriptedNolvarKit::isPresent() const { return device.isPresent(); }

std::vector<ScriptedNolvarKit::Command> ScriptedNolvarKit::getCommands() const
{
    std::lock_guard guard (lock);
    return commands;
}

std::string ScriptedNolvarKit::getLetters() const
{
    std::lock_guard guard (lock);
    std::string letters;
    for (const auto& c : commands)
        letters += c.letter;
    return letters;
}

std::vector<ScriptedNolvarKit::Block> ScriptedNolvarKit::getBlocks() const
{
    std::lock_guard guard (lock);
    return blocks;
}

Bytes ScriptedNolvarKit::getImage (int target) const
{
    std::lock_guard guard (lock);
    // at() throws std::out_of_range for a target outside 0 to 2; -1 becomes a huge index and
    // throws too.
    return images.at (static_cast<std::size_t> (target));
}

int ScriptedNolvarKit::getRestarts() const
{
    std::lock_guard guard (lock);
    return restarts;
}

//==============================================================================
std::uint32_t ScriptedNolvarKit::blockLengthOf (int target) const
{
    if (target == receiverTarget)
        return 1536;
    // Goes by the kit's own version and holds from 0.2.1 on: 0.2.0 gives 63-byte blocks, 0.2.1 and
    // 1.0.0 give 2016.
    const bool fast = config.version[0] > 0 || config.version[1] > 2 || (config.version[1] == 2 && config.version[2] >= 1);
    return fast ? 2016 : 63;
}

void ScriptedNolvarKit::send (std::uint8_t reportId, Bytes payload)
{
    payload.insert (payload.begin(), reportId);
    device.reply (std::move (payload));
}

void ScriptedNolvarKit::handle (const Bytes& report)
{
    if (report.empty())
        return;
    const auto reportId = report[0];
    if (reportId == transmitterBlockReportId || reportId == receiverBlockReportId)
    {
        handleBlock (reportId, report);
        return;
    }
    if (reportId != controlReportId || report.size() < 3)
        return;

    const auto letter = report[1];
    const auto argument = report[2];
    std::unique_lock guard (lock);
    // Recorded before it is judged, so refused and unanswered commands show up in getLetters too.
    commands.push_back ({ static_cast<char> (letter), argument });

    switch (letter)
    {
        case 'U':
        {
            if (silentVersion)
                return;
            if (argument < 1 || argument > 2)
            {
                guard.unlock();
                send (controlReportId, { 'U', 'N' });
                return;
            }
            const auto word = config.transmitterWords[static_cast<std::size_t> (argument - 1)];
            Bytes answer { 'U', 'A', static_cast<std::uint8_t> (word), static_cast<std::uint8_t> (word >> 8),
                           static_cast<std::uint8_t> (word >> 16), static_cast<std::uint8_t> (word >> 24), 0, 0, 0, 0, 0, 0 };
            guard.unlock();
            send (controlReportId, std::move (answer));
            return;
        }
        case 'T':
        {
            const bool accepted = ! refusesStart && (argument == 1 || argument == 2);
            if (accepted)
            {
                updating = argument - 1;
                // The old image isn't cleared: new blocks overwrite it from the start, and a
                // longer old one keeps its tail.
                nextOffset[static_cast<std::size_t> (updating)] = 0;
            }
            guard.unlock();
            send (controlReportId, { 'T', static_cast<std::uint8_t> (accepted ? 'A' : 'N') });
            return;
        }
        case '5':
        {
            const auto readiness = config.readiness;
            guard.unlock();
            send (controlReportId, { '5', 'A', readiness });
            return;
        }
        case 'O':
            updating = receiverTarget;
            nextOffset[receiverTarget] = 0;
            guard.unlock();
            send (controlReportId, { 'O', 'A' });
            return;
        case 'R':
            ++restarts;
            // No target is chosen after a restart, so blocks are refused until the next 'T' or
            // 'O'.
            updating = -1;
            restartPending = true;
            away = true;
            guard.unlock();
            device.leave();
            return;
        default:
            guard.unlock();
            send (controlReportId, { letter, 'N' });
            return;
    }
}

void ScriptedNolvarKit::handleBlock (std::uint8_t reportId, const Bytes& report)
{
    std::unique_lock guard (lock);
    const int target = reportId == receiverBlockReportId ? receiverTarget : updating;
    // Report 0x41 serves both transmitters, so its target is the one last started. The second test
    // refuses a block whose id doesn't fit: after 'O', updating is 2 and a block on 0x41 compares
    // false with true.
    if (target < 0 || (reportId == receiverBlockReportId) != (updating == receiverTarget))
    {
        guard.unlock();
        send (reportId, { 'S', 'I', 0, 0, 0, 0, 0, 0 });
        return;
    }

    // Counts the blocks of all targets since the kit was made: with 3, the fourth block is neither
    // stored nor answered.
    if (leaveAfter && static_cast<int> (blocks.size()) >= *leaveAfter)
    {
        away = true;
        guard.unlock();
        device.leave();
        return;
    }

    const auto length = blockLengthOf (target);
    auto& offset = nextOffset[static_cast<std::size_t> (target)];
    auto& image = images[static_cast<std::size_t> (target)];
    blocks.push_back ({ target, offset });
    if (image.size() < offset + length)
        image.resize (offset + length, 0);
    // Leaves out the report's padding: of 2049 bytes, 1 is the id, 2016 are stored and 32 dropped.
    // A shorter report leaves zeros behind it, and the offset still moves by the full length.
    const auto available = std::min<std::size_t> (length, report.size() - 1);
    std::copy_n (report.begin() + 1, available, image.begin() + offset);
    offset += length;

    Bytes answer;
    // A scripted answer changes only the reply; the block is already stored and the offset moved.
    // The kit's own answer gives the next offset high byte first: 2016 is 0x7E0, sent as 0, 0,
    // 0x07, 0xE0.
    if (! blockAnswers.empty())
    {
        answer = std::move (blockAnswers.front());
        blockAnswers.pop_front();
    }
    else
        answer = { 'A', 0, static_cast<std::uint8_t> (offset >> 24), static_cast<std::uint8_t> (offset >> 16),
                   static_cast<std::uint8_t> (offset >> 8), static_cast<std::uint8_t> (offset) };
    // Pads a short scripted answer with zeros and cuts a long one to 8 bytes.
    answer.resize (8, 0);
    guard.unlock();
    send (reportId, std::move (answer));
}
} // namespace testsupport
