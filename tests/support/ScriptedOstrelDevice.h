#pragma once

#include "ScriptedHidDevice.h"

#include <map>
#include <set>
#include <tuple>

namespace testsupport
{
/** Answers a scripted USB microphone's processing exchange from tables: a get field or get block is
    answered with the bytes set for it (zeros when none were), every set is acknowledged. Requests can
    be refused (the reply's byte 1 is not "A"). Replies carry the request's block id first, as the
    device's do. */
class ScriptedOstrelDevice
{
public:
    enum Command : std::uint8_t
    {
        setBlock = 0,
        getBlock = 1,
        setField = 2,
        getField = 3
    };

    /** Installs itself as the device's write handler; requests travel on the given output report. */
    ScriptedOstrelDevice (ScriptedHidDevice& device, std::uint8_t reportId);

    /** What a get field of (block id, field) answers from reply byte 2. */
    void setFieldReply (int blockId, int field, Bytes valueBytes);
    /** What a get block of the block id answers from reply byte 2. */
    void setBlockReply (int blockId, Bytes image);
    /** A get block is answered with the image of the last set block of the same id. */
    void echoWrittenBlocks (bool echo);
    /** Refuses the command on the block (field -1: every field). */
    void refuse (int blockId, Command command, int field = -1);

    /** The processing requests written so far: each the payload after the report id, 28 bytes. */
    std::vector<Bytes> requests() const;
    /** Requests whose command is one of the sets. */
    std::vector<Bytes> writes() const;

private:
    ScriptedHidDevice& device;
    const std::uint8_t reportId;

    // The test's thread and the writer's (the registry's callers): under lock.
    mutable std::mutex lock;
    std::map<std::pair<int, int>, Bytes> fields;
    std::map<int, Bytes> blocks;
    std::set<std::tuple<int, int, int>> refused;
    bool echo = false;
};
} // namespace testsupport
