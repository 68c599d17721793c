#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

/** The built-in pictures of the maker's products and of the source types, black and white for the
    views to recolour. No state. Message thread. */
namespace ProductPictures
{
/** The file name of the product's picture among the built-in resources; the generic picture's for a
    product without one of its own. */
juce::String pictureFileName (std::uint16_t productId);

/** The product's picture. */
std::unique_ptr<juce::Drawable> getProductImage (std::uint16_t productId);

/** The picture a view shows for a device in a role: with transmitterView, a receiver shows its
    transmitter; the streaming console shows the picture of the source type. */
std::unique_ptr<juce::Drawable> getProductImageForRole (std::uint16_t productId, std::uint32_t sourceType, bool transmitterView,
                                                        std::uint16_t secondUsbProductId);

/** The picture of a channel mask (for the second USB port, of the device plugged in there); none for
    any other mask. */
std::unique_ptr<juce::Drawable> getSourceTypePicture (std::uint32_t mask, std::uint16_t secondUsbProductId);
} // namespace ProductPictures
