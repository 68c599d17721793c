/*
 * Simulates a console during a firmware update, from the volume query to its return after
 * installing. The device passes each written report to onReport, which logs the command letter,
 * answers it and moves the simulated volume or the device itself. The test plays the rest: it
 * reports the eject, brings the device back and reads what was kept. One lock covers the script,
 * the log and the mount state.
 */
#include "ScriptedDravelConsole.h"

namespace testsupport
{
namespace
{
constexpr std::uint8_t commandReport = 1;
// Bytes after the report number, so a whole reply is 64 bytes.
constexpr std::size_t replyBytes = 63;
} // namespace

ScriptedDravelConsole::ScriptedDravelConsole (ScriptedHidSystem& system, VolumeFixture& volumeFixture, Config c)
    : config (std::move (c)), fixture (volumeFixture), device (system, identity(), [this] (const Bytes& report) { onReport (report); })
{
    // The folder exists from the start; only its entry in the mount table comes and goes.
    fixture.media (config.volumeName).createDirectory();
}

ScriptedUpdatableDevice::Identity ScriptedDravelConsole::identity() const
{
    ScriptedUpdatableDevice::Identity id;
    id.productId = config.productId;
    id.serialNumber = config.serialNumber;
    id.versionNumber = ScriptedUpdatableDevice::versionNumberOf (1, 1, 4);
    id.outputReportLength = 64;
    return id;
}

void ScriptedDravelConsole::silenceVolumeReplies (int count)
{
    std::lock_guard guard (lock);
    silentVolumeReplies = count;
}

void ScriptedDravelConsole::invalidVolumeRepliesFirst (int count)
{
    std::lock_guard guard (lock);
    invalidVolumeReplies = count;
}

void ScriptedDravelConsole::answerSwitch (bool answers)
{
    std::lock_guard guard (lock);
    answersSwitch = answers;
}

void ScriptedDravelConsole::switchesToStorage (bool s)
{
    std::lock_guard guard (lock);
    switches = s;
}

void ScriptedDravelConsole::ejected (const juce::StringArray& arguments)
{
    std::lock_guard guard (lock);
    // Arguments of successive ejects pile up in one list, and an eject without a mounted volume
    // still counts.
    ejectArguments.addArray (arguments);
    ++ejects;
    if (mounted)
        fixture.removeMount (config.volumeName);
    mounted = false;
}

void ScriptedDravelConsole::showVolume()
{
    std::lock_guard guard (lock);
    // Keeps a second call, or an earlier 'M', from adding the mount twice.
    if (! mounted)
        fixture.addMount (config.volumeName, config.volumeNode);
    mounted = true;
}

void ScriptedDravelConsole::returnFromInstall()
{
    std::lock_guard guard (lock);
    // Does nothing while the device is still on the bus; otherwise it returns with the same
    // identity, serial number included.
    if (! device.isPresent())
        device.comeBack (identity());
}

void ScriptedDravelConsole::leave()
{
    std::lock_guard guard (lock);
    device.leave();
}

std::string ScriptedDravelConsole::getCommands() const
{
    std::lock_guard guard (lock);
    return commands;
}

std::optional<juce::MemoryBlock> ScriptedDravelConsole::installedDigest() const
{
    // Empty until a 'U' has found the digest file on the volume.
    std::lock_guard guard (lock);
    return digest;
}

std::optional<juce::MemoryBlock> ScriptedDravelConsole::installedArchive() const
{
    std::lock_guard guard (lock);
    return archive;
}

int ScriptedDravelConsole::getEjects() const
{
    std::lock_guard guard (lock);
    return ejects;
}

juce::StringArray ScriptedDravelConsole::getEjectArguments() const
{
    std::lock_guard guard (lock);
    return ejectArguments;
}

bool ScriptedDravelConsole::isPresent() const { return device.isPresent(); }

int ScriptedDravelConsole::getDeviceId() const { return device.getDeviceId(); }

juce::File ScriptedDravelConsole::volumeRoot() const { return fixture.media (config.volumeName); }

//==============================================================================
void ScriptedDravelConsole::answer (std::uint8_t status, const std::string& text)
{
    Bytes report (replyBytes + 1, 0);
    report[0] = commandReport;
    report[1] = status;
    // Text starts at byte 2 and is cut after 62 characters: "1A2B-3C4D" fills bytes 2 to 10 and
    // the rest stays zero.
    for (std::size_t i = 0; i < text.size() && i + 2 < report.size(); ++i)
        report[i + 2] = static_cast<std::uint8_t> (text[i]);
    device.reply (std::move (report));
}

void ScriptedDravelConsole::onReport (const Bytes& report)
{
    if (report.size() < 2 || report[0] != commandReport)
        return;

    // Held through the replies and the mount and bus changes below, so other threads see a
    // command's effects as a whole; the mutex is recursive, so the same thread may lock it again.
    std::lock_guard guard (lock);
    const auto letter = report[1];
    // Logged before the faults apply, so a command left unanswered shows up too.
    commands += static_cast<char> (letter);

    switch (letter)
    {
        case 'V':
            // Silent replies are used up first. With 1 silent and 2 invalid, the first 'V' gets
            // nothing, and the second gets two invalid replies and then the valid one.
            if (silentVolumeReplies > 0)
            {
                --silentVolumeReplies;
                return;
            }
            // Only the first character is sent, so "1A2B-3C4D" leaves '1' in byte 2 and zeros from
            // byte 3 on. The loop runs the counter down to 0, so later queries get the valid text
            // alone.
            for (; invalidVolumeReplies > 0; --invalidVolumeReplies)
                answer ('A', std::string (1, config.volumeText.empty() ? '\0' : config.volumeText[0]));
            answer ('A', config.volumeText);
            return;

        case 'R':
            answer ('A');
            return;

        case 'M':
            // Answering and switching are separate settings: the volume can appear without a
            // reply, or a reply can come without the volume.
            if (answersSwitch)
                answer ('A');
            if (switches && ! mounted)
            {
                fixture.addMount (config.volumeName, config.volumeNode);
                mounted = true;
            }
            return;

        case 'U':
        {
            const auto root = fixture.media (config.volumeName);
            juce::MemoryBlock digestBytes, archiveBytes;
            // A file that cannot be read leaves the earlier value in place, and the command is
            // answered all the same.
            if (root.getChildFile ("archive.md5").loadFileAsData (digestBytes))
                digest = digestBytes;
            if (root.getChildFile ("archive.tar.gz").loadFileAsData (archiveBytes))
                archive = archiveBytes;
            answer ('A');
            // Follows the answer, which has to go out while the device is still on the bus;
            // returnFromInstall ends the absence.
            device.leave();
            return;
        }

        default:
            // Other letters are acknowledged as well and can be seen in getCommands.
            answer ('A');
            return;
    }
}
} // namespace testsupport
