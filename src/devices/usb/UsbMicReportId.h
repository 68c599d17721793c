#pragma once

#include <cstdint>

class HidDevices;

/** The output report of a USB microphone's parameter exchange: 8 for products 21, 26, 28, 51, 53, 58,
    60, 62, 74, 76 and 84, 10 for product 35. False, with reportId untouched, for any other product
    (the update-mode ids such as 52 among them), a foreign vendor, or a device that is not present. */
bool usbMicReportId (HidDevices& registry, int deviceId, std::uint8_t& reportId);

/** The output report of the processing exchange for the same products: 4, and 6 for product 35. */
bool usbMicProcessingReportId (HidDevices& registry, int deviceId, std::uint8_t& reportId);
