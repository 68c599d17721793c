#pragma once

#include "WirelessFeatureBlock.h"

/** The charge case of a kit, read-only: command 32 gives [present, serial u32 little-endian]. Only the
    first ten successful reads go to the device; later polls succeed without asking (kept as the kit's
    protocol has it, so a case changed later goes unseen until the object is made again). */
class WirelessChargeCase : private WirelessFeatureBlock
{
public:
    explicit WirelessChargeCase (WirelessDevice* owner);

    static constexpr std::uint64_t readLimit = 10;

    LocalProperty<bool> present { false };
    /** Eight upper-case hexadecimal digits; empty without a case or for serial number 0. */
    LocalProperty<juce::String> serial;
    /** Successful reads so far; any thread. */
    std::atomic<std::uint64_t> readCount { 0 };

    /** Reads the case; applies now when synchronous, else on the message thread. Any thread. */
    bool poll (bool synchronous);
};
