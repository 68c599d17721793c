/*
 * Finds the settings record that belongs to a channel and recognises the console's USB input. The
 * lookup checks the device kind, then the input bitmap, then the active device state, and the
 * first step that fails gives null, so callers must test the result.
 */
#include "ChannelProcessing.h"

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>

#include <algorithm>

namespace
{
constexpr std::uint16_t consoleProduct = 0x55;
constexpr std::uint32_t usbInputBitmap = 0x180;
} // namespace

int consoleProcessingRecordIndex (std::uint32_t inputChannelBitmap) noexcept
{
    switch (inputChannelBitmap)
    {
        case 0x1: return 0;
        case 0x2: return 1;
        case 0x4: return 2;
        case 0x60: return 5;
        case 0x180: return 6;
        // The whole bitmap is compared, so 0x20, one bit of 0x60, gives -1, and so does the mix
        // 0x3.
        default: return -1;
    }
}

ConsoleChannelSettings* findChannelProcessing (const MixoraSession::AudioDeviceChannel& channel, Session& session)
{
    const auto uid = channel.uid.get();
    if (uid.uid.kind != DeviceKind::console)
        return nullptr;

    const auto index = consoleProcessingRecordIndex (uid.inputChannelBitmap);
    // Has to come before the indexing below, where -1 cast to size_t would be a huge index.
    if (index < 0)
        return nullptr;

    auto* record = session.findActiveDeviceState (uid.uid);
    return record != nullptr ? &record->settings.channels[static_cast<std::size_t> (index)] : nullptr;
}

bool isConsoleUsbInput (const MixoraSession::AudioDeviceChannel& channel)
{
    return channel.product.get() == consoleProduct && channel.uid.get().inputChannelBitmap == usbInputBitmap;
}

bool isConsoleUsbInputWith (const MixoraSession::AudioDeviceChannel& channel, int attachedProductId,
                            std::initializer_list<int> products)
{
    // An empty product list gives false even for the USB input.
    return isConsoleUsbInput (channel) && std::find (products.begin(), products.end(), attachedProductId) != products.end();
}
