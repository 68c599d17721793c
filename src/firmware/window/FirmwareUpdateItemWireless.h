#pragma once

#include "FirmwareUpdateItem.h"

/** The row of a transmitter reached through a connected receiver, indented under the receiver's row
    with a wireless mark. Only the one model that is updated through its receiver offers a button;
    the others show a plug when they have an update: they must be connected by USB for it. */
class FirmwareUpdateComponent::ItemWireless : public FirmwareUpdateComponent::Item
{
public:
    /** The transmitter model updated through its receiver. */
    static constexpr std::uint16_t throughReceiverProductId = 105;
    static constexpr int inset = 45;

    ItemWireless (UID uid, std::unique_ptr<juce::Drawable> picture, std::uint16_t transmitterProductId);
    ~ItemWireless() override;

    void paint (juce::Graphics& g) override;

    std::uint16_t getProductId() const noexcept { return productId; }

private:
    std::unique_ptr<juce::Drawable> wirelessIcon;
    const std::uint16_t productId;
};
