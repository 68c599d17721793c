#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::hid
{
/** What the registry needs to know of a HID report descriptor: the top-level usage page, whether the
    device numbers its reports, and the longest output report. Parsed from the bytes the kernel gives
    for a device; the bytes come from the device, so the parser walks them once with bounds checks and
    never allocates. */
struct HidReportDescriptor
{
    /** Usage page of the first top-level collection; nullopt when the descriptor declares none. */
    std::optional<std::uint16_t> usagePage;
    /** True when any Report ID item appears (reports then carry their id as byte 0). */
    bool usesReportIds = false;
    /** Length of a written report: the longest output report's data bytes + 1 for the report-id byte;
        0 when the descriptor declares no output report. */
    std::uint32_t outputReportLength = 0;
    /** Length of the longest input report's data, without the report-id byte. */
    std::uint32_t inputReportLength = 0;

    /** Parses raw descriptor bytes; nullopt for a descriptor that ends inside an item. */
    static std::optional<HidReportDescriptor> parse (const std::uint8_t* data, std::size_t size);
};
} // namespace platform::hid
