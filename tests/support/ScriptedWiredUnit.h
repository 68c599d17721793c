#pragma once

#include "ScriptedUpdatableDevice.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
/** A wired USB device as its firmware update sees it, answering from its own state: in normal mode it
    takes 'R' (on report 2 or without a report id) and goes into update mode, leaving the bus and
    coming back under its update-mode product id; in update mode (or at once, for an in-place device)
    it answers 'I' with its update-mode version and block length, takes 'W', 'E' and the blocks of
    report 3 into its flash, answers 'U', and on 'R' comes back in normal mode with the new
    firmware's version. A device whose update-mode firmware is old takes the second image into its
    loader first ('U' answered 'N' there and then; 'A': it restarts its update mode and comes back,
    see restartIfAnnounced), and comes back with newer update-mode firmware after the next 'R'.

    In normal mode every other report is acknowledged ([report id, first byte, 'A']), so the
    microphone objects of a device session get their answers. Commands are answered on report 2 and
    blocks on report 3 ([id, letter, status, ...]).

    Faults: a command refused (another status) or left unanswered, 'R' answered or refused, the
    unit leaving the bus after a number of blocks, staying away after a reset, coming back with
    another serial. The flash starts as old firmware (0x00 bytes), an erased block is 0xFF, and a
    block written where nothing was erased is counted. Thread-safe. */
class ScriptedWiredUnit
{
public:
    struct Config
    {
        std::uint16_t vendorId = BuildSettings::makerVendorId;
        std::uint16_t productId = 26;
        /** 0xFFFF: an in-place device, which never leaves the bus for an update. */
        std::uint16_t updateModeProductId = 27;
        juce::String serialNumber = "W1";
        std::array<std::uint8_t, 3> version { 2, 0, 2 };             // normal-mode firmware
        std::array<std::uint8_t, 3> versionAfterUpdate { 2, 1, 3 };  // once a main image is written
        std::array<std::uint8_t, 3> updateModeVersion { 1, 1, 0 };   // its update-mode firmware
        std::array<std::uint8_t, 3> updateModeVersionAfterSecondImage { 1, 1, 0 };
        std::uint16_t blockLength = 32;
        std::uint32_t outputReportLength = 65;
        bool startsInUpdateMode = false;
        /** The serial it comes back with after a reset; empty: its own. */
        juce::String serialAfterReset;
    };

    /** One report the unit received. */
    struct Received
    {
        std::uint8_t reportId = 0;
        char letter = 0;               // the command letter; 'P' for a block
        std::uint16_t argument = 0;    // bytes 1-2 of a command, little-endian
        std::uint16_t productId = 0;   // the identity it was sent to
        Bytes block;                   // a block's bytes
    };

    ScriptedWiredUnit (ScriptedHidSystem& system, Config config);

    // ---- script
    /** The command (a letter) is answered with this status, or not at all (nothing). */
    void answer (char letter, std::optional<std::uint8_t> status);
    /** What 'U' is answered with: 'A' (the unit restarts its update mode and comes back) or 'N'. */
    void answerLoaderCommand (std::uint8_t status);
    /** What 'R' in normal mode is answered before the reset: nothing (default), 'A', or a refusal
        (the unit stays). */
    void answerReset (std::optional<std::uint8_t> status);
    /** The unit leaves the bus at the first report after count blocks, and stays away. */
    void leaveAfterBlocks (int count);
    /** After its next reset the unit stays away until comeBack. */
    void stayAwayAfterReset (bool stays = true);
    /** Leaves the bus now (unplugged), and stays away until comeBack. */
    void leave();
    /** Comes back after it left: in update mode or in normal mode. */
    void comeBack (bool inUpdateMode);
    /** Restarts the update mode when the unit's last reply announced it ('U' accepted): call it once
        that reply has been read, as a real unit answers before it leaves the bus. */
    void restartIfAnnounced();

    // ---- state
    bool isInUpdateMode() const;
    bool isPresent() const;
    int getDeviceId() const;
    /** The registry's id of the unit in normal or update mode, with the serial it shows there. */
    int deviceIdIn (bool updateMode) const;
    /** The scripted device shown now (null while away). */
    ScriptedHidDevice* getDevice() const;
    Bytes getFlash() const;
    Bytes getLoaderFlash() const;
    /** Blocks written where nothing had been erased (in-place devices aside). */
    int getUnerasedWrites() const;
    std::optional<std::uint32_t> getAnnouncedLength() const;
    std::vector<Received> getReceived() const;
    /** The letters received, in order ("RIEPEPR"). */
    std::string getLetters() const;
    /** Blocks written since the unit was made. */
    int getBlocksWritten() const;

private:
    enum class Mode
    {
        normal,
        update,
        loader   // after 'U': the second image goes into the update-mode firmware
    };

    void onReport (const Bytes& report);
    void handleCommand (std::uint8_t reportId, const Bytes& report);
    void handleBlock (const Bytes& report);
    void acknowledge (std::uint8_t reportId, std::uint8_t letter, std::uint8_t status, Bytes extra = {});
    ScriptedUpdatableDevice::Identity identityFor (Mode mode, bool afterReset) const;
    void resetTo (Mode next);

    const Config config;

    mutable std::recursive_mutex lock;   // guards everything below (the writers' threads and the test's)
    Mode mode;
    std::array<std::uint8_t, 3> version, updateModeVersion;
    std::map<char, std::optional<std::uint8_t>> answers;
    std::uint8_t loaderAnswer = 'N';
    std::optional<std::uint8_t> resetAnswer;
    int leaveAfter = -1;
    bool staysAway = false, resetOnce = false, mainImageTaken = false, restartAnnounced = false;
    Bytes flash, loaderFlash;
    std::vector<bool> erased;
    int unerasedWrites = 0, blocksWritten = 0;
    std::uint32_t nextInPlaceBlock = 0;
    std::optional<std::uint16_t> erasedBlock;
    std::optional<std::uint32_t> announcedLength;
    std::vector<Received> received;

    ScriptedUpdatableDevice device;   // last: its handler uses everything above
};
} // namespace testsupport
