#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class HidDevices;

// The parameter exchange of the USB microphones: one small setting per request on report 8 or 10
// (usbMicReportId). Request [parameter id, 0 = set / 1 = get, value or 0], 27 bytes; the reply echoes
// the parameter id, byte 1 'A' acknowledges, byte 2 carries a get's value. Fails before any write when
// the device has no report id. The caller holds a claim on the open device; any thread.

namespace UsbMicParameters
{
constexpr std::size_t payloadSize = 27;
constexpr std::uint32_t replyBudgetMs = 2000;
} // namespace UsbMicParameters

/** Sets one parameter; true when the device acknowledged within budgetMs (the two-input device waits
    250 ms, every other model 2000 ms). */
bool setUsbMicParameter (HidDevices& registry, int deviceId, std::uint8_t parameterId, std::uint8_t value,
                         std::uint32_t budgetMs = UsbMicParameters::replyBudgetMs);

/** Reads one parameter into value (reply byte 2); on failure value is untouched. */
bool getUsbMicParameter (HidDevices& registry, int deviceId, std::uint8_t parameterId, std::uint8_t& value);

/** The value of an acknowledged parameter reply (byte 1 'A'); none for a refusal or a reply too short
    to carry one. Reads at most length bytes. */
std::optional<std::uint8_t> acknowledgedParameterValue (const std::uint8_t* reply, std::size_t length);
