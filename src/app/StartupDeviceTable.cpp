/*
 * Turns a fixed table of products into the list start-up merges into the device catalogue, asking
 * the caller's function for the latest version of each row while the list is built.
 */
#include "StartupDeviceTable.h"

#include <optional>

namespace
{
const FirmwareVersion receiverMinimum { 2, 1, 9 };
const FirmwareVersion betrinMinimum { 0, 0, 2 };

struct Entry
{
    std::uint16_t productId;
    const char* name;
    // Null when the row sets no minimum; otherwise it points to one of the constants above, which
    // several rows share.
    const FirmwareVersion* minimum;
};

// Row order is the order of the result. Names repeat or are empty, so only productId tells rows
// apart and it must stay unique.
const Entry entries[] = {
    { 21, "TALMIR Lornic Mini", nullptr }, { 31, "Penrik II RX", &receiverMinimum }, { 30, "", &receiverMinimum },
    { 46, "Penrik II RX", &receiverMinimum }, { 45, "", &receiverMinimum },        { 42, "Penrik II RX", &receiverMinimum },
    { 41, "", &receiverMinimum },             { 28, "TALMIR Sobrin", nullptr },    { 26, "TALMIR Quarn", nullptr },
    { 35, "TALMIR Ubrix", nullptr },          { 8, "TALMIR Wendro v2", nullptr },  { 53, "TALMIR Lornic+", nullptr },
    { 74, "TALMIR Zelbin USB", nullptr },     { 76, "TALMIR Ombril", nullptr },    { 84, "TALMIR Ombril", nullptr },
    { 70, "Betrin RX", &betrinMinimum },      { 68, "", &betrinMinimum },          { 88, "Kestal RX", nullptr },
    { 86, "", nullptr },                      { 106, "Nolvar", nullptr },          { 105, "", nullptr },
    { 97, "Penrik RX", nullptr },             { 95, "", nullptr },                 { 99, "", nullptr },
    { 125, "Nolvar CAMERA", nullptr },        { 129, "Nolvar CAMERA", nullptr },   { 51, "TALMIR Pettar", nullptr },
    { 58, "TALMIR Nimsel", nullptr },         { 62, "TALMIR Hadrel", nullptr },    { 56, "", nullptr },
    { 85, "Brozel", nullptr },
};
} // namespace

std::list<SupportedDevice> buildStartupDeviceTable (const std::function<FirmwareVersion (std::uint16_t)>& latestVersionOf)
{
    std::list<SupportedDevice> table;

    for (const auto& e : entries)
    {
        SupportedDevice d;
        d.productId = e.productId;
        d.latest = latestVersionOf (e.productId);
        d.name = e.name;
        // Product 70 gets 0.0.2 here, while product 21 has a null pointer and keeps the default of
        // SupportedDevice.
        if (e.minimum != nullptr)
            d.minimum = *e.minimum;
        table.push_back (d);
    }

    return table;
}
