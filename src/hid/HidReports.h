#pragma once

#include <cstdint>

class HidDevices;

/** Polls the device for up to budgetMs (millisecond clock) for a report whose first payload byte is
    expectedByte; reports with another first byte are consumed. The buffer's bytes past the matching
    report's length read as zero. False at once when the device is no longer present, and for a budget
    of 0. */
bool readReportMatching (std::uint8_t expectedByte, std::uint8_t* buffer, std::uint8_t capacity, int deviceId,
                         HidDevices& registry, std::uint32_t budgetMs);

/** As readReportMatching, for any report. */
bool readAnyReport (std::uint8_t* buffer, std::uint8_t capacity, int deviceId, HidDevices& registry,
                    std::uint32_t budgetMs);

/** The console link's receive step: true when an input report with id 4 arrived within 10 ms, with up
    to 255 bytes that follow the id in buffer. Reports with other ids are consumed and dropped. */
bool readConsoleReport (std::uint8_t* buffer, int deviceId, HidDevices& registry);
