/*
 * Chooses a picture from a product id or a channel mask and loads it from the built-in resources.
 * The lookup by role comes first in the chain: it hands product 85 to the source type pictures,
 * swaps some ids for another product's, and passes the rest on unchanged. The source type lookup
 * can itself fall back on a product picture for the second USB port. Calls run in that one
 * direction and end in the file name table, so they cannot loop.
 */
#include "ProductPictures.h"

#include <MixoraResources.h>

namespace ProductPictures
{
namespace
{
std::unique_ptr<juce::Drawable> fromResource (const juce::String& fileName)
{
    int size = 0;
    // Resources are looked up by identifier, so the dot becomes an underscore: "Product8.svg" is
    // found as "Product8_svg".
    const auto resourceName = fileName.replaceCharacter ('.', '_');
    const char* data = MixoraResources::getNamedResource (resourceName.toRawUTF8(), size);
    // A name without data gives null, as does data that cannot be parsed as an image, so callers
    // must be ready for no picture.
    if (data == nullptr)
        return nullptr;
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}
} // namespace

juce::String pictureFileName (std::uint16_t productId)
{
    // Ids that share a picture share a line, and the file carries the first id of its group: 55,
    // 114 and 120 show Product48.png.
    switch (productId)
    {
        case 8: case 9: return "Product8.svg";
        case 10: case 11: return "Product10.svg";
        case 21: case 22: return "Product21.png";
        case 26: case 27: return "Product26.svg";
        case 28: return "Product28.svg";
        case 30: case 41: case 45: return "Product30.svg";
        case 31: case 42: case 46: return "Product31.svg";
        case 35: return "Product35.svg";
        case 48: case 55: case 114: case 120: return "Product48.png";
        case 51: case 52: return "Product51.png";
        case 53: case 54: return "Product53.png";
        case 56: case 85: return "Product56.svg";
        case 58: case 59: return "Product58.png";
        case 62: case 63: return "Product62.png";
        case 68: return "Product68.svg";
        case 70: return "Product70.svg";
        case 74: case 75: return "Product74.svg";
        case 76: case 77: case 84: return "Product76.svg";
        case 79: case 80: case 115: case 121: return "Product79.svg";
        case 86: return "Product86.svg";
        case 88: return "Product88.svg";
        case 90: case 122: return "Product90.svg";
        case 95: return "Product95.svg";
        case 97: return "Product97.svg";
        case 99: return "Product99.png";
        case 101: case 103: return "Product101.png";
        case 105: return "Product105.png";
        case 106: return "Product106.png";
        case 110: return "Product110.png";
        case 112: return "Product112.png";
        case 125: return "Product125.png";
        case 129: return "Product129.png";
        default: return "ProductGeneric.svg";
    }
}

std::unique_ptr<juce::Drawable> getProductImage (std::uint16_t productId)
{
    return fromResource (pictureFileName (productId));
}

std::unique_ptr<juce::Drawable> getProductImageForRole (std::uint16_t productId, std::uint32_t sourceType, bool transmitterView,
                                                        std::uint16_t secondUsbProductId)
{
    // Tested before transmitterView, which therefore has no effect on product 85. An unlisted
    // sourceType gives null here, not the generic picture.
    if (productId == 85)
        return getSourceTypePicture (sourceType, secondUsbProductId);

    if (transmitterView)
    {
        switch (productId)
        {
            // The substitute id goes through pictureFileName again: 45 has no file of its own and
            // resolves to Product30.svg.
            case 31: case 42: case 46: return getProductImage (45);
            case 70: return getProductImage (68);
            case 88: return getProductImage (86);
            case 97: return getProductImage (95);
            case 106: case 125: case 129: return getProductImage (105);
            default: break;
        }
    }
    else if (productId == 31 || productId == 42)
    {
        // In pictureFileName 31, 42 and 46 share one entry, so this loads Product31.svg.
        return getProductImage (46);
    }

    return getProductImage (productId);
}

std::unique_ptr<juce::Drawable> getSourceTypePicture (std::uint32_t mask, std::uint16_t secondUsbProductId)
{
    // The mask is compared whole, not bit by bit: 3, which is 1 and 2 together, matches no case
    // and gives null.
    switch (mask)
    {
        case 1: return fromResource ("SourceMicrophone.svg");
        case 2: return fromResource ("SourceHeadset.svg");
        case 4: return fromResource ("SourceWireless.svg");
        case 24: return fromResource ("SourceSounds.svg");
        case 96: return fromResource ("SourceHdmi.svg");
        case 384:
            // Listed products show their usual picture, so 42 gives Product31.svg. Product 74 has
            // a separate small one for this place, and any other id, 0 included, shows the generic
            // USB picture.
            switch (secondUsbProductId)
            {
                case 21: case 26: case 28: case 42: case 51: case 53: case 62: case 70: case 84: case 88: case 97: case 106:
                case 112: case 125: case 129:
                    return getProductImage (secondUsbProductId);
                case 74: return fromResource ("SourceUsbSmall74.svg");
                default: return fromResource ("SourceUsbGeneric.svg");
            }
        default: return nullptr;
    }
}
} // namespace ProductPictures
