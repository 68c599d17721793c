#pragma once

#include "ScriptedHidDevice.h"

#include <map>
#include <set>

namespace testsupport
{
/** Answers a scripted USB microphone's parameter exchange like the device: a set is stored and
    acknowledged, a get answers the stored value (parameter 12 per index byte, answered in byte 3).
    Report-2 commands are acknowledged with a value of their own, and processing requests are
    acknowledged with zeros so an attached processing block reads at once. Parameters can be refused
    ("N" in byte 1) or left unanswered, and answers can come late. */
class ScriptedUsbMic
{
public:
    /** One request as the device received it: the payload after the report id, with its time. */
    struct Request
    {
        SteadyTime time;
        std::uint8_t reportId = 0;
        Bytes payload;
    };

    /** Installs itself as the device's write handler; parameters travel on parameterReport. */
    ScriptedUsbMic (ScriptedHidDevice& device, std::uint8_t parameterReport = 8, std::uint8_t processingReport = 4);

    /** What a get of the parameter answers (the last set does the same). */
    void setValue (std::uint8_t parameterId, std::uint8_t value);
    std::uint8_t getValue (std::uint8_t parameterId) const;
    /** What a get of parameter 12 with this index answers. */
    void setIndexedValue (std::uint8_t index, std::uint8_t value);
    /** What a report-2 command beginning with this byte answers in byte 2. */
    void setStatusValue (std::uint8_t command, std::uint8_t value);
    void refuse (std::uint8_t parameterId, bool refused = true);
    void silence (std::uint8_t parameterId, bool silent = true);
    void setReplyDelayMs (int ms);
    /** Processing requests are answered this late; -1 leaves them unanswered. */
    void setProcessingDelayMs (int ms);

    /** Requests on the parameter report, payload cut to 4 bytes. */
    std::vector<Request> parameterRequests() const;
    /** Requests on report 2, payload cut to 9 bytes. */
    std::vector<Request> statusRequests() const;
    /** The parameter requests as bytes only, cut to 3 bytes (4 for parameter 12). */
    std::vector<Bytes> parameterLog() const;

private:
    std::vector<Request> requestsOn (std::uint8_t reportId, std::size_t keep) const;

    ScriptedHidDevice& device;
    const std::uint8_t parameterReport, processingReport;

    // The test's thread and the writers' threads: under lock.
    mutable std::mutex lock;
    std::map<std::uint8_t, std::uint8_t> values, indexed, status;
    std::set<std::uint8_t> refused, silent;
    int delayMs = 0, processingDelayMs = 0;
};
} // namespace testsupport
