/*
 * Turns the registry's devices into selectable sources and gives sources their names and colours.
 * A source is a device uid paired with a bit mask, and what the mask means depends on the product
 * id. listAvailableSources() makes these pairs and getSourceDisplayName() reads the mask back by
 * product, so a new kind of product may need a branch in both.
 */
#include "InputSources.h"

#include <devices/session/DeviceKinds.h>
#include <firmware/catalogue/FirmwareUpdateCheck.h>
#include <hid/HidDevices.h>
#include <hid/HidProductFamily.h>

namespace InputSources
{
namespace
{
// Transmitters that reach the mixer through their receiver only.
bool offersNoSourceOfItsOwn (std::uint16_t productId)
{
    switch (productId)
    {
        case 30: case 41: case 45: case 68: case 86: case 95: case 99: case 105: return true;
        default: return false;
    }
}

juce::String wirelessFamilyName (std::uint16_t productId)
{
    // Several ids can share a name: 68 and 70 both give "Betrin". An id without a case, such as
    // 30, gets the default, so a new family needs its own case.
    switch (productId)
    {
        case 68: case 70: return "Betrin";
        case 86: case 88: return "Kestal";
        case 95: case 97: return "Penrik";
        case 99: return "Quibrel";
        case 105: case 106: return "Nolvar";
        case 125: case 129: return "Nolvar CAMERA";
        default: return "Penrik II";
    }
}

// "Ch" and the 1-based numbers of the set bits, lowest first, joined by "/".
juce::String mixerChannelName (std::uint32_t type)
{
    // Type 5 has bits 0 and 2 set and gives "DECKQUELT Ch1/3"; type 0 gives no numbers at all.
    juce::StringArray numbers;
    for (int bit = 0; bit < 32; ++bit)
        if ((type >> bit) & 1u)
            numbers.add (juce::String (bit + 1));
    return "DECKQUELT Ch" + numbers.joinIntoString ("/");
}
} // namespace

std::vector<ChannelUID> listAvailableSources (HidDevices& registry, bool includeNeedingUpdate)
{
    std::vector<ChannelUID> sources;

    for (int id : registry.getDeviceIds())
    {
        const auto info = registry.getDeviceInfo (id);
        if (! info)
            continue;
        if (! includeNeedingUpdate && isFirmwareUpdateAvailable (id, registry))
            continue;
        // Transmitters appear through their receivers; the first console model offers no source.
        if (offersNoSourceOfItsOwn (info->productId) || info->productId == 56)
            continue;

        const auto uid = makeDeviceUid (info->productId, id);

        if (info->productId == 35)
        {
            sources.push_back ({ uid, 1 });
            sources.push_back ({ uid, 2 });
        }
        else if (isWirelessRxProductId (info->productId))
        {
            // Both entries are added without a further check. The kinds keep their uids apart, and
            // masks 1 and 2 later read as "TX1" and "TX2".
            sources.push_back ({ { id, DeviceKind::firstChannel }, 1 });
            sources.push_back ({ { id, DeviceKind::secondChannel }, 2 });
        }
        else if (info->productId == 85)
        {
            // These entries share one uid, so only the mask tells them apart. The sounds mask has
            // a word and a colour below but is not offered as a source.
            for (std::uint32_t mask : { microphone, headset, wireless, hdmi, secondUsbPort })
                sources.push_back ({ uid, mask });
        }
        else
        {
            sources.push_back ({ uid, 1 });
        }
    }

    return sources;
}

juce::String getSourceDisplayName (HidDevices& registry, const ChannelUID& source, std::uint16_t productId)
{
    // The names down to the registry lookup need only the mask and the product id, so they still
    // work for a device the registry no longer knows.
    if (isWirelessTxProductId (productId) || isWirelessRxProductId (productId))
        return getWirelessProductName (source.inputChannelBitmap, productId);

    if (productId == 48)
        return mixerChannelName (source.inputChannelBitmap);

    if (productId == 85)
        return getChannelMaskWord (source.inputChannelBitmap);

    // The remaining names start from the device's own product name; without device info the result
    // is empty.
    const auto info = registry.getDeviceInfo (source.uid.deviceId);
    if (! info)
        return {};

    auto name = info->productName.replace ("TALMIR ", "");
    if (productId == 35)
        name << (source.inputChannelBitmap == 1 ? " 1" : " 2");
    if (productId == 76 || productId == 77 || productId == 84)
        name = name.replace ("Generation", "Gen");
    return name;
}

juce::String getWirelessProductName (std::uint32_t sourceType, std::uint16_t productId)
{
    // Any sourceType other than 1 reads as "TX2".
    return wirelessFamilyName (productId) + (sourceType == 1 ? " TX1" : " TX2");
}

juce::Colour getChannelMaskColour (std::uint32_t mask)
{
    // The whole value is compared, not single bits, so a mask that equals none of these gets a
    // fully transparent colour.
    switch (mask)
    {
        case microphone: return juce::Colour (0xffff00b8);
        case headset: return juce::Colour (0xff00ef18);
        case wireless: return juce::Colour (0xff00d1ff);
        case sounds: return juce::Colour (0xff9eff00);
        case hdmi: return juce::Colour (0xffff7a00);
        case secondUsbPort: return juce::Colour (0xfffaff00);
        default: return juce::Colour (0x00000000);
    }
}

juce::String getChannelMaskWord (std::uint32_t mask)
{
    // An unmatched mask gives an empty word, which getSourceDisplayName() passes on unchanged for
    // product 85.
    switch (mask)
    {
        case microphone: return "Microphone";
        case headset: return "Headset";
        case wireless: return "Wireless";
        case sounds: return "Sounds";
        case hdmi: return "HDMI";
        case secondUsbPort: return "USB 2";
        default: return {};
    }
}
} // namespace InputSources
