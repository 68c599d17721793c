/*
 * Simulates a wired device through a whole firmware update: the reset into update mode, the
 * erasing and writing of blocks, an optional second image, and the reset back. onReport takes the
 * writes and hands update traffic to handleBlock or handleCommand, which change the flash copies
 * and the mode and answer through the underlying device. The mode decides which identity is shown
 * and which flash a block goes to. A marker in place of the update-mode product id selects another
 * course, where blocks are taken in sequence and the product id does not change.
 */
#include "ScriptedWiredUnit.h"

#include <hid/HidDeviceId.h>

#include <algorithm>
#include <cstring>

namespace testsupport
{
namespace
{
constexpr std::uint8_t commandReport = 2, blockReport = 3, accepted = 'A';
constexpr std::uint16_t inPlaceMarker = 0xFFFF;

// strchr also finds the string's closing zero, so letter 0 has to be ruled out on its own.
bool isUpdateLetter (std::uint8_t letter)
{
    return std::strchr ("IWEUR", static_cast<char> (letter)) != nullptr && letter != 0;
}

std::uint16_t versionNumberOf (const std::array<std::uint8_t, 3>& v)
{
    return ScriptedUpdatableDevice::versionNumberOf (v[0], v[1], v[2]);
}
} // namespace

ScriptedWiredUnit::ScriptedWiredUnit (ScriptedHidSystem& system, Config c)
    : config (std::move (c)),
      mode (config.startsInUpdateMode && config.updateModeProductId != inPlaceMarker ? Mode::update : Mode::normal),
      version (config.version),
      updateModeVersion (config.updateModeVersion),
      device (system, identityFor (mode, false), [this] (const Bytes& report) { onReport (report); })
{
}

//==============================================================================
void ScriptedWiredUnit::answer (char letter, std::optional<std::uint8_t> status)
{
    std::lock_guard guard (lock);
    // An empty status means silence: the report is taken but gets no reply. This table serves 'I',
    // 'W', 'E' and, for blocks, 'P'; 'U' and 'R' have answers of their own.
    answers[letter] = status;
}

void ScriptedWiredUnit::answerLoaderCommand (std::uint8_t status)
{
    std::lock_guard guard (lock);
    loaderAnswer = status;
}

void ScriptedWiredUnit::answerReset (std::optional<std::uint8_t> status)
{
    std::lock_guard guard (lock);
    resetAnswer = status;
}

void ScriptedWiredUnit::leaveAfterBlocks (int count)
{
    std::lock_guard guard (lock);
    leaveAfter = count;
}

void ScriptedWiredUnit::stayAwayAfterReset (bool stays)
{
    std::lock_guard guard (lock);
    staysAway = stays;
}

void ScriptedWiredUnit::leave()
{
    std::lock_guard guard (lock);
    device.leave();
}

void ScriptedWiredUnit::comeBack (bool inUpdateMode)
{
    std::lock_guard guard (lock);
    mode = inUpdateMode && config.updateModeProductId != inPlaceMarker ? Mode::update : Mode::normal;
    device.comeBack (identityFor (mode, resetOnce));
}

// The second half of an accepted 'U': the command only notes the restart, and the unit leaves and
// returns when this is called. A second call does nothing, as the note is cleared.
void ScriptedWiredUnit::restartIfAnnounced()
{
    std::lock_guard guard (lock);
    if (! restartAnnounced)
        return;
    restartAnnounced = false;
    device.reenumerate (identityFor (mode, resetOnce));
}

//==============================================================================
bool ScriptedWiredUnit::isInUpdateMode() const
{
    std::lock_guard guard (lock);
    return mode != Mode::normal;
}

bool ScriptedWiredUnit::isPresent() const { return device.isPresent(); }
int ScriptedWiredUnit::getDeviceId() const { return device.getDeviceId(); }
ScriptedHidDevice* ScriptedWiredUnit::getDevice() const { return device.getDevice(); }

int ScriptedWiredUnit::deviceIdIn (bool updateMode) const
{
    std::lock_guard guard (lock);
    const auto identity = identityFor (updateMode ? Mode::update : Mode::normal, resetOnce);
    return makeHidDeviceId (identity.vendorId, identity.productId, identity.serialNumber);
}

Bytes ScriptedWiredUnit::getFlash() const
{
    std::lock_guard guard (lock);
    return flash;
}

Bytes ScriptedWiredUnit::getLoaderFlash() const
{
    std::lock_guard guard (lock);
    return loaderFlash;
}

int ScriptedWiredUnit::getUnerasedWrites() const
{
    std::lock_guard guard (lock);
    return unerasedWrites;
}

std::optional<std::uint32_t> ScriptedWiredUnit::getAnnouncedLength() const
{
    std::lock_guard guard (lock);
    return announcedLength;
}

std::vector<ScriptedWiredUnit::Received> ScriptedWiredUnit::getReceived() const
{
    std::lock_guard guard (lock);
    return received;
}

std::string ScriptedWiredUnit::getLetters() const
{
    std::lock_guard guard (lock);
    std::string letters;
    for (const auto& r : received)
        letters += r.letter;
    return letters;
}

int ScriptedWiredUnit::getBlocksWritten() const
{
    std::lock_guard guard (lock);
    return blocksWritten;
}

//==============================================================================
ScriptedUpdatableDevice::Identity ScriptedWiredUnit::identityFor (Mode m, bool afterReset) const
{
    ScriptedUpdatableDevice::Identity identity;
    identity.vendorId = config.vendorId;
    const bool inUpdateMode = m != Mode::normal && config.updateModeProductId != inPlaceMarker;
    identity.productId = inUpdateMode ? config.updateModeProductId : config.productId;
    identity.serialNumber = afterReset && config.serialAfterReset.isNotEmpty() ? config.serialAfterReset : config.serialNumber;
    identity.versionNumber = versionNumberOf (inUpdateMode ? updateModeVersion : version);
    identity.outputReportLength = config.outputReportLength;
    return identity;
}

// Notes the reset before the unit leaves, so a later comeBack shows the serial number used after
// one. Staying away applies to a single reset. An erase made before the reset does not cover a
// block sent after it.
void ScriptedWiredUnit::resetTo (Mode next)
{
    mode = next;
    resetOnce = true;
    erasedBlock.reset();
    if (staysAway)
    {
        staysAway = false;
        device.leave();
        return;
    }
    device.reenumerate (identityFor (mode, true));
}

void ScriptedWiredUnit::acknowledge (std::uint8_t reportId, std::uint8_t letter, std::uint8_t status, Bytes extra)
{
    Bytes report { reportId, letter, status };
    report.insert (report.end(), extra.begin(), extra.end());
    device.reply (std::move (report));
}

void ScriptedWiredUnit::onReport (const Bytes& report)
{
    if (report.size() < 2)
        return;

    std::lock_guard guard (lock);

    // Checked on the next report, not right after a block: with leaveAfter 2 both blocks are
    // answered, and the report that follows is lost as the unit goes. Clearing the count lets the
    // unit carry on after comeBack.
    if (leaveAfter >= 0 && blocksWritten >= leaveAfter)
    {
        leaveAfter = -1;
        device.leave();
        return;
    }

    const auto reportId = report[0];
    const bool takesUpdate = mode != Mode::normal || config.updateModeProductId == inPlaceMarker;

    // Byte 1 has to be read together with the id, as in a block report it is image data.
    if (reportId == blockReport && takesUpdate)
        handleBlock (report);
    else if ((reportId == commandReport || reportId == 0) && isUpdateLetter (report[1]))
        handleCommand (reportId, report);
    else if (mode == Mode::normal)
        acknowledge (reportId, report[1], accepted);   // what a microphone's own exchanges expect
}

void ScriptedWiredUnit::handleCommand (std::uint8_t reportId, const Bytes& report)
{
    const auto letter = report[1];
    // Low byte first, with missing bytes as 0: 02 01 gives 258, and a lone 02 gives 2.
    const auto argument = static_cast<std::uint16_t> ((report.size() > 2 ? report[2] : 0) | (report.size() > 3 ? report[3] : 0) << 8);
    received.push_back ({ reportId, static_cast<char> (letter), argument, device.getIdentity().productId, {} });

    const bool takesUpdate = mode != Mode::normal || config.updateModeProductId == inPlaceMarker;

    // Handled ahead of the update check, because a reset is also how a unit in normal mode gets
    // into update mode.
    if (letter == 'R')
    {
        // Without a scripted status the unit resets with no reply; a status other than 'A' is sent
        // and cancels the reset.
        if (resetAnswer)
        {
            acknowledge (commandReport, 'R', *resetAnswer);
            if (*resetAnswer != accepted)
                return;
        }
        // mode still tells which image was just taken, so the version has to be chosen before
        // resetTo changes it and shows the new identity.
        if (mode == Mode::loader)
            updateModeVersion = config.updateModeVersionAfterSecondImage;
        else if (mainImageTaken)
            version = config.versionAfterUpdate;
        resetTo (mode == Mode::normal && config.updateModeProductId != inPlaceMarker ? Mode::update
                 : mode == Mode::loader ? Mode::update
                                        : Mode::normal);
        return;
    }

    if (! takesUpdate)
        return;

    // A scripted answer: another status, or silence.
    std::optional<std::uint8_t> status = accepted;
    if (const auto scripted = answers.find (static_cast<char> (letter)); scripted != answers.end())
        status = scripted->second;

    switch (letter)
    {
        case 'I':
        {
            // Version 1.2.3 with 1024-byte blocks is sent as 23 01 00 04 before the two fixed
            // bytes: minor and patch share a byte, and the length goes low byte first.
            const auto& v = config.updateModeProductId == inPlaceMarker ? version : updateModeVersion;
            if (status)
                acknowledge (commandReport, 'I', *status,
                             { static_cast<std::uint8_t> ((v[1] & 0x0F) << 4 | (v[2] & 0x0F)), v[0],
                               static_cast<std::uint8_t> (config.blockLength & 0xFF), static_cast<std::uint8_t> (config.blockLength >> 8),
                               0x34, 0x12 });
            return;
        }
        case 'W':
            announcedLength = argument;
            nextInPlaceBlock = 0;
            break;
        case 'E':
        {
            if (status != accepted)
                break;
            // Block 2 with 1024-byte blocks covers bytes 2048 to 3071, so end is 3072. Growing
            // fills skipped blocks with 00, while the erased block itself becomes FF.
            const auto end = static_cast<std::size_t> (argument + 1) * config.blockLength;
            auto& target = mode == Mode::loader ? loaderFlash : flash;
            if (target.size() < end)
                target.resize (end, 0x00);
            std::fill (target.begin() + static_cast<std::ptrdiff_t> (argument) * config.blockLength,
                       target.begin() + static_cast<std::ptrdiff_t> (end), std::uint8_t { 0xFF });
            if (erased.size() <= argument)
                erased.resize (argument + 1u, false);
            erased[argument] = true;
            // A block report carries no number, so the last erase tells handleBlock where the next
            // block goes.
            erasedBlock = argument;
            break;
        }
        case 'U':
            acknowledge (commandReport, 'U', loaderAnswer);
            mode = Mode::loader;
            // The marks belong to the first image's flash; if kept, they would make unerased
            // blocks of the second look erased.
            erased.clear();
            // Accepted: the unit restarts its update mode for the second image and comes back.
            restartAnnounced = loaderAnswer == accepted;
            return;
        default:
            break;
    }

    if (status)
        acknowledge (commandReport, letter, *status);
}

// Finds the block's place, checks its erase mark, stores it and only then answers. A status
// scripted for 'P' changes the reply alone; the bytes are in the flash either way.
void ScriptedWiredUnit::handleBlock (const Bytes& report)
{
    Received entry { blockReport, 'P', 0, device.getIdentity().productId, {} };
    const auto length = std::min<std::size_t> (config.blockLength, report.size() - 1);
    entry.block.assign (report.begin() + 1, report.begin() + 1 + static_cast<std::ptrdiff_t> (length));

    const bool inPlace = config.updateModeProductId == inPlaceMarker;
    // In place, blocks count up from the 0 set by 'W'; otherwise the pending erase picks the
    // place.
    std::uint32_t index = nextInPlaceBlock;
    if (inPlace)
        ++nextInPlaceBlock;
    else if (erasedBlock)
        index = *erasedBlock;

    if (! inPlace && (! erasedBlock || index >= erased.size() || ! erased[index]))
        ++unerasedWrites;
    // One erase covers one write: a second block for the same place without a new erase adds to
    // unerasedWrites.
    if (index < erased.size())
        erased[index] = false;
    erasedBlock.reset();

    auto& target = mode == Mode::loader ? loaderFlash : flash;
    // Once set it lasts, so the new main version still appears when a second image and its reset
    // come in between.
    mainImageTaken = mainImageTaken || mode != Mode::loader;
    const auto end = static_cast<std::size_t> (index + 1) * config.blockLength;
    if (target.size() < end)
        target.resize (end, 0x00);
    std::copy (entry.block.begin(), entry.block.end(), target.begin() + static_cast<std::ptrdiff_t> (index) * config.blockLength);

    entry.argument = static_cast<std::uint16_t> (index);
    received.push_back (std::move (entry));
    ++blocksWritten;

    std::optional<std::uint8_t> status = accepted;
    if (const auto scripted = answers.find ('P'); scripted != answers.end())
        status = scripted->second;
    if (status)
        acknowledge (blockReport, 'P', *status);
}
} // namespace testsupport
