/*
 * Polls a case's presence and serial number until ten reads have succeeded, then reports success
 * without an exchange.
 */
#include "WirelessChargeCase.h"

WirelessChargeCase::WirelessChargeCase (WirelessDevice* o) : WirelessFeatureBlock (*o, { 32, 0, false }) {}

bool WirelessChargeCase::poll (bool synchronous)
{
    if (readCount.load() >= readLimit)
        return true;

    std::uint8_t read[5] {};
    // A failed read returns before the count is raised, so it uses up none of the ten.
    if (! readData (form.code, read, 5))
        return false;

    const bool isPresent = read[0] == 1;
    // Bytes 1 to 4 run from lowest to highest: 1A 2B 00 00 gives 0x2B1A, shown as 00002B1A.
    const auto number = static_cast<std::uint32_t> (read[1]) | static_cast<std::uint32_t> (read[2]) << 8
                        | static_cast<std::uint32_t> (read[3]) << 16 | static_cast<std::uint32_t> (read[4]) << 24;
    auto text = isPresent && number != 0 ? juce::String::toHexString (static_cast<juce::int64> (number)).toUpperCase().paddedLeft ('0', 8)
                                         : juce::String();

    // Nothing is sent by this block, so neither the guard nor a pending change applies.
    applyNowOrLater (synchronous, [this, isPresent, text]
    {
        present.set (isPresent);
        serial.set (text);
    });
    ++readCount;
    return true;
}
