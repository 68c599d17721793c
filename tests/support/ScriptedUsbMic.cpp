/*
 * Plays the microphone's control side: the write handler sorts reports by id into parameter,
 * status and processing requests, builds a reply of fixed size and pushes it back with the
 * scripted delay. Parameter sets are kept in maps, so a later get or getValue sees them, and the
 * setters change what is answered from then on. The lock covers the building of a reply and is let
 * go before the push. The request lists are read from the device's log of written reports, so they
 * hold silenced requests too.
 */
#include "ScriptedUsbMic.h"

namespace testsupport
{
namespace
{
constexpr std::uint8_t ack = 0x41, refusal = 0x4E;
constexpr std::size_t parameterPayload = 27, processingPayload = 28, statusPayload = 9;
} // namespace

ScriptedUsbMic::ScriptedUsbMic (ScriptedHidDevice& scripted, std::uint8_t parameters, std::uint8_t processing)
    : device (scripted), parameterReport (parameters), processingReport (processing)
{
    device.onWrite ([this] (const Bytes& report)
    {
        // The code below reads up to report[4], where an indexed set has its value.
        if (report.size() < 5)
            return;
        const auto id = report[0], first = report[1];
        Bytes reply;
        int delay = 0;
        {
            std::lock_guard guard (lock);
            delay = delayMs;
            if (id == parameterReport)
            {
                // Returning here also skips the store, so a silenced set leaves the old value in
                // place.
                if (silent.count (first) != 0)
                    return;
                // Byte 2 is 1 for a get; any other value counts as a set.
                const bool isGet = report[2] == 1;
                // Each reply is sized first and filled in place (growing a short list to the payload
                // trips a false overflow warning in optimised builds).
                reply.assign (parameterPayload + 1, 0);
                reply[0] = id;
                reply[1] = first;
                reply[2] = refused.count (first) != 0 ? refusal : ack;
                // Parameter 12 holds one value per index: the payload 12, 0, 3, 7 stores 7 under
                // index 3, and the reply carries 3 and 7 after the status.
                if (first == 12)
                {
                    if (! isGet)
                        indexed[report[3]] = report[4];
                    reply[3] = report[3];
                    reply[4] = indexed[report[3]];
                }
                else
                {
                    // A refused set leaves the stored value alone, though the reply still repeats
                    // the byte that was sent.
                    if (! isGet && reply[2] == ack)
                        values[first] = report[3];
                    reply[3] = isGet ? values[first] : report[3];
                }
            }
            else if (id == 2)
            {
                if (silent.count (first) != 0)
                    return;
                reply.assign (statusPayload + 1, 0);
                reply[0] = id;
                reply[1] = first;
                reply[2] = refused.count (first) != 0 ? refusal : ack;
                // A command without a scripted value answers 0, since the map creates a zero entry
                // for it.
                reply[3] = status[first];
            }
            else if (id == processingReport)
            {
                if (processingDelayMs < 0)
                    return;
                reply.assign (processingPayload + 1, 0);
                reply[0] = id;
                reply[1] = first;
                reply[2] = ack;
                delay = processingDelayMs;
            }
            else
                return;
        }
        device.pushInputReport (std::move (reply), delay);
    });
}

void ScriptedUsbMic::setValue (std::uint8_t parameterId, std::uint8_t value)
{
    std::lock_guard guard (lock);
    values[parameterId] = value;
}

std::uint8_t ScriptedUsbMic::getValue (std::uint8_t parameterId) const
{
    std::lock_guard guard (lock);
    const auto it = values.find (parameterId);
    return it == values.end() ? 0 : it->second;
}

void ScriptedUsbMic::setIndexedValue (std::uint8_t index, std::uint8_t value)
{
    std::lock_guard guard (lock);
    indexed[index] = value;
}

void ScriptedUsbMic::setStatusValue (std::uint8_t command, std::uint8_t value)
{
    std::lock_guard guard (lock);
    status[command] = value;
}

// Parameter ids and report-2 commands share this set, so refusing 5 refuses both parameter 5 and
// command 5.
void ScriptedUsbMic::refuse (std::uint8_t parameterId, bool isRefused)
{
    std::lock_guard guard (lock);
    if (isRefused)
        refused.insert (parameterId);
    else
        refused.erase (parameterId);
}

void ScriptedUsbMic::silence (std::uint8_t parameterId, bool isSilent)
{
    std::lock_guard guard (lock);
    if (isSilent)
        silent.insert (parameterId);
    else
        silent.erase (parameterId);
}

void ScriptedUsbMic::setReplyDelayMs (int ms)
{
    std::lock_guard guard (lock);
    delayMs = ms;
}

void ScriptedUsbMic::setProcessingDelayMs (int ms)
{
    std::lock_guard guard (lock);
    processingDelayMs = ms;
}

std::vector<ScriptedUsbMic::Request> ScriptedUsbMic::requestsOn (std::uint8_t reportId, std::size_t keep) const
{
    std::vector<Request> out;
    // Longer than keep means the id plus at least keep bytes, so the copy stays inside the report;
    // shorter reports are left out.
    for (const auto& written : device.getWrittenReports())
        if (written.bytes.size() > keep && written.bytes[0] == reportId)
            out.push_back ({ written.time, reportId,
                             Bytes (written.bytes.begin() + 1, written.bytes.begin() + 1 + static_cast<long> (keep)) });
    return out;
}

std::vector<ScriptedUsbMic::Request> ScriptedUsbMic::parameterRequests() const { return requestsOn (parameterReport, 4); }

std::vector<ScriptedUsbMic::Request> ScriptedUsbMic::statusRequests() const { return requestsOn (2, statusPayload); }

std::vector<Bytes> ScriptedUsbMic::parameterLog() const
{
    std::vector<Bytes> out;
    for (auto& r : parameterRequests())
    {
        // Only parameter 12 uses the fourth byte, so it is cut from the others.
        if (r.payload[0] != 12)
            r.payload.resize (3);
        out.push_back (std::move (r.payload));
    }
    return out;
}
} // namespace testsupport
