/*
 * Plays the processing side of a USB microphone for a test: the write handler picks an answer from
 * tables and pushes it back as an input report. Tests fill the tables through the setters while
 * the handler reads them on the writer's thread, so both sides take the same lock. The request
 * lists come from the device's own log of written bytes, not from the handler, so they also hold
 * requests too short to be answered.
 */
#include "ScriptedOstrelDevice.h"

namespace testsupport
{
namespace
{
constexpr std::size_t payloadSize = 28;
}

ScriptedOstrelDevice::ScriptedOstrelDevice (ScriptedHidDevice& scripted, std::uint8_t id)
    : device (scripted), reportId (id)
{
    device.onWrite ([this] (const Bytes& report)
    {
        if (report.size() < 4 || report[0] != reportId)
            return;

        const int block = report[1], command = report[2], field = report[3];
        Bytes reply { reportId, static_cast<std::uint8_t> (block), 0x41 };
        {
            std::lock_guard guard (lock);
            if (refused.count ({ block, command, field }) != 0 || refused.count ({ block, command, -1 }) != 0)
                reply[2] = 0x4E;

            // Points into a map, so the bytes have to be copied into the reply before the lock is
            // released.
            const Bytes* data = nullptr;
            if (command == getField)
                if (auto it = fields.find ({ block, field }); it != fields.end())
                    data = &it->second;
            if (command == getBlock)
                if (auto it = blocks.find (block); it != blocks.end())
                    data = &it->second;
            // The image follows id, block and command, so at most 29 - 3 = 26 bytes are kept, just
            // what fits behind the reply's own three header bytes.
            if (command == setBlock && echo)
                blocks[block] = Bytes (report.begin() + 3, report.begin() + static_cast<long> (std::min (report.size(), payloadSize + 1)));
            if (data != nullptr)
                reply.insert (reply.end(), data->begin(), data->end());
        }
        // Brings each reply to 29 bytes, zero-padding a short one and cutting a long one.
        reply.resize (payloadSize + 1, 0);
        device.pushInputReport (std::move (reply));
    });
}

void ScriptedOstrelDevice::setFieldReply (int blockId, int field, Bytes valueBytes)
{
    std::lock_guard guard (lock);
    fields[{ blockId, field }] = std::move (valueBytes);
}

void ScriptedOstrelDevice::setBlockReply (int blockId, Bytes image)
{
    std::lock_guard guard (lock);
    blocks[blockId] = std::move (image);
}

void ScriptedOstrelDevice::echoWrittenBlocks (bool shouldEcho)
{
    std::lock_guard guard (lock);
    echo = shouldEcho;
}

void ScriptedOstrelDevice::refuse (int blockId, Command command, int field)
{
    std::lock_guard guard (lock);
    refused.insert ({ blockId, command, field });
}

std::vector<Bytes> ScriptedOstrelDevice::requests() const
{
    std::vector<Bytes> out;
    for (const auto& report : device.getWrittenBytes())
        if (! report.empty() && report[0] == reportId)
            out.emplace_back (report.begin() + 1, report.begin() + static_cast<long> (std::min (report.size(), payloadSize + 1)));
    return out;
}

std::vector<Bytes> ScriptedOstrelDevice::writes() const
{
    std::vector<Bytes> out;
    for (auto& r : requests())
        if (r.size() > 1 && (r[1] == setBlock || r[1] == setField))
            out.push_back (std::move (r));
    return out;
}
} // namespace testsupport
