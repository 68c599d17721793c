/*
 * Adds two painted marks to the base row, a wireless icon and sometimes a plug, and lets the
 * product id decide whether the row is actionable.
 */
#include "FirmwareUpdateItemWireless.h"

#include <MixoraResources.h>

// Battery state 0 keeps the base from holding the controls back for a battery check.
FirmwareUpdateComponent::ItemWireless::ItemWireless (UID u, std::unique_ptr<juce::Drawable> productPicture,
                                                     std::uint16_t transmitterProductId)
    : Item (u, {}, std::move (productPicture), 0, transmitterProductId == throughReceiverProductId, inset),
      wirelessIcon (juce::Drawable::createFromImageData (MixoraResources::FirmwareWireless_svg,
                                                         static_cast<std::size_t> (MixoraResources::FirmwareWireless_svgSize))),
      productId (transmitterProductId)
{
}

FirmwareUpdateComponent::ItemWireless::~ItemWireless() = default;

void FirmwareUpdateComponent::ItemWireless::paint (juce::Graphics& g)
{
    Item::paint (g);

    // Sits in the 45 px indent, at x 30 to 45; the picture starts at 60.
    if (wirelessIcon != nullptr)
        wirelessIcon->drawWithin (g, { 30.0f, 25.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred, 1.0f);

    // These rows are not actionable, so the base puts no button or plug here.
    if (updateAvailable.get() && productId != throughReceiverProductId)
        drawPlug (g, { static_cast<float> (getWidth() - 42), 15.0f, 10.0f, 34.0f });
}
