/*
 * Turns a key into the file-name parts of an image by walking one constant table from the top and
 * copying the first row whose key matches exactly, case included. The table lives in a function,
 * and the lookup is its reader here.
 */
#include "WirelessImageNames.h"

#include <cstring>

const std::array<WirelessImageName, 22>& wirelessImageNameTable() noexcept
{
    // Built at compile time, so the returned reference stays valid for the whole run. The size
    // must equal the number of rows: a spare element would have a null key, which strcmp may not
    // be given.
    static constexpr std::array<WirelessImageName, 22> table { {
        { "base.mainTx", { "HurlakPp", "-no-nrf" } },
        { "base.mainRx", { "HurlakFp", "-no-nrf" } },
        { "base.radioTx", { "penrik2.5_nordic_tx", nullptr } },
        { "base.radioRx", { "penrik2.5_nordic_rx", nullptr } },
        { "jastelII.appTx", { "jstii_tx", "_ota" } },
        { "jastelII.appRx", { "jstii_rx", "_ota" } },
        { "penrik3.appTx", { "penrik3_tx", "_ota" } },
        { "penrik3.appRx", { "penrik3_rx", "_ota" } },
        { "betrin.appTx", { "betrin_tx", "_ota" } },
        { "betrin.appRx", { "betrin_rx", "_ota" } },
        { "kestal.appTx", { "kestal_tx", "_ota" } },
        { "kestal.appRx", { "kestal_rx", "_ota" } },
        { "quibrel.appTx", { "quibrel_tx", "_ota" } },
        { "skarvo.appTx", { "skarvo_tx", "_ota" } },
        { "penrik2.mainTx.new", { "LomrekTx", nullptr } },
        { "penrik2.mainRx.new", { "LomrekRx", nullptr } },
        { "penrik2.radioTx.bridge", { "nRF52Pp", nullptr } },
        { "penrik2.radioRx.bridge", { "nRF52Fp", nullptr } },
        { "penrik2.appTx", { "penrik2_tx", "_ota" } },
        { "penrik2.appRx", { "penrik2_rx", "_ota" } },
        { "penrik25.appTx", { "penrik25_tx", "_ota" } },
        { "penrik25.appRx", { "penrik25_rx", "_ota" } },
    } };
    return table;
}

// The key must not be null.
juce::StringArray wirelessImageNames (const char* key)
{
    for (const auto& row : wirelessImageNameTable())
    {
        if (std::strcmp (row.key, key) != 0)
            continue;
        juce::StringArray parts;
        // "base.mainTx" gives two strings, "base.radioTx" one.
        for (const auto* part : row.parts)
            if (part != nullptr)
                parts.add (part);
        return parts;
    }
    return {};
}
