#pragma once

#include "ScriptedUpdatableDevice.h"

#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace testsupport
{
/** A Nolvar kit as its firmware update meets it, on the scripted HID system: a receiver on USB
    (product 106, 125 or 129) that reaches two transmitters by radio, or a transmitter on USB alone
    (105). It answers report-1 commands: 'U' n with transmitter n's version word (little-endian in
    bytes 2..5, six bytes behind it), 'T' n (starts transmitter n's update), '5' with the readiness,
    'O' (starts the receiver's update); 'R' is not answered: the kit restarts, leaving the bus and
    coming back at the next service() (or staying away). Image blocks on report 0x41 (transmitter)
    and 7 (receiver) are answered with an 8-byte report 'A', 0 and, for the receiver, the offset of
    the next block (big-endian, bytes 2..5); the kit keeps every image it receives, by target, at the
    offsets it asked for. Replies use the report id of the command. Thread-safe. */
class ScriptedNolvarKit
{
public:
    struct Config
    {
        std::uint16_t productId = 106;
        juce::String serialNumber = "NK1";
        std::array<std::uint8_t, 3> version { 0, 3, 0 };
        /** The version words transmitters 1 and 2 report. */
        std::array<std::uint32_t, 2> transmitterWords { 0, 0 };
        std::uint8_t readiness = 1;
        /** Room for a 2016-byte block after its report id. */
        std::uint32_t outputReportLength = 2049;
    };

    /** One command as the kit took it: the letter and byte 1 (the transmitter number). */
    struct Command
    {
        char letter = 0;
        std::uint8_t argument = 0;
        bool operator== (const Command&) const = default;
    };

    /** One block as the kit took it: the target (0, 1 transmitters, 2 receiver), where it went, and
        the payload length it arrived with. */
    struct Block
    {
        int target = 0;
        std::uint32_t offset = 0;
    };

    ScriptedNolvarKit (ScriptedHidSystem& system, Config config);

    /** The version word 'U' reports for transmitter n (1 or 2). */
    static std::uint32_t versionWord (std::uint8_t major, std::uint8_t minor, std::uint8_t patch);

    // ---- script
    /** 'T' is answered 'N' (or 'A' again). */
    void refuseTransmitterStart (bool refuses = true);
    /** 'U' is not answered. */
    void silenceVersionQuery (bool silent = true);
    /** The answer to the next block, in place of the kit's own (report id and padding are added). */
    void scriptBlockAnswer (Bytes answer);
    /** Leaves the bus at the first block after count blocks, and stays away until comeBack. */
    void leaveAfterBlocks (int count);
    /** After its next restart the kit stays away until comeBack. */
    void stayAwayAfterRestart (bool stays = true);
    /** Unplugs now; stays away until comeBack. */
    void leave();
    void comeBack();
    /** Carries out a restart announced by 'R' (leave and come back, or stay away). */
    void service();

    // ---- what happened
    int getDeviceId() const;
    bool isPresent() const;
    std::vector<Command> getCommands() const;
    /** The letters of the commands, in order ("UUOR", ...). */
    std::string getLetters() const;
    std::vector<Block> getBlocks() const;
    /** The image the target received: its blocks at their offsets. */
    Bytes getImage (int target) const;
    int getRestarts() const;

private:
    void handle (const Bytes& report);
    void send (std::uint8_t reportId, Bytes payload);
    void handleBlock (std::uint8_t reportId, const Bytes& report);
    std::uint32_t blockLengthOf (int target) const;
    ScriptedUpdatableDevice::Identity identity() const;

    mutable std::mutex lock;
    Config config;
    std::vector<Command> commands;
    std::vector<Block> blocks;
    std::array<Bytes, 3> images;
    std::array<std::uint32_t, 3> nextOffset {};
    int updating = -1;                  // the target whose update was started
    bool refusesStart = false, silentVersion = false, staysAway = false, restartPending = false;
    std::optional<int> leaveAfter;
    std::deque<Bytes> blockAnswers;
    int restarts = 0;
    bool away = false;

    // Last: its handler uses everything above.
    ScriptedUpdatableDevice device;
};
} // namespace testsupport
