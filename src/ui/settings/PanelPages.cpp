/*
 * Links one channel's page button and its two pages to the device data and the selection. Changes
 * of uid, product or attached product refresh the picture, and changes of selected go through
 * propagateFlag to both pages. A click writes only the shared shown channel; the overlay answers
 * by setting selected on its pages, so the button never selects its page directly.
 */
#include "PanelPages.h"

#include <app/shell/ProductPictures.h>

namespace
{
constexpr std::uint16_t consoleProduct = 85;
constexpr std::uint32_t secondUsbInput = 384;

/** The picture size of the console's second USB input, by the product plugged in there. */
int secondUsbImageSize (int hosted)
{
    switch (hosted)
    {
        case 21: return 36;
        case 26: case 28: case 42: case 70: case 88: case 97: case 106: case 112: case 125: case 129: return 33;
        case 51: case 74: case 84: return 40;
        case 53: case 62: return 42;
        default: return 28;
    }
}
} // namespace

PanelPages::PanelPages (Session& devices, MixoraSession::AudioDeviceChannel& channelToShow, MeterLevels meterLevels,
                        LocalProperty<MixerChannelTypeMixora>& shown, LocalProperty<bool>& levelChanging, int pageKey,
                        LocalProperty<int>& attachedProduct, LocalProperty<bool>& fixed60HzMode)
    : key (pageKey),
      channel (channelToShow),
      levels (meterLevels),
      simplePage (devices, channelToShow, meterLevels, levelChanging, fixed60HzMode),
      advancedPage (devices, channelToShow, levels, levelChanging, attachedProduct, fixed60HzMode),
      shownChannel (shown),
      attachedProductId (attachedProduct)
{
    button.setBackgroundColour (juce::Colours::transparentBlack);
    button.addListener (this);

    selectedConnection = selected.changed.connect ([this] (bool) { propagateFlag(); });
    uidConnection = channel.uid.changed.connect ([this] (const ChannelUID&) {
        updateDeviceIcon();
        propagateFlag();
    });
    attachedConnection = attachedProductId.changed.connect ([this] (int) {
        updateDeviceIcon();
        propagateFlag();
    });
    // The product alone affects only the picture, so the page flags are left as they are.
    productConnection = channel.product.changed.connect ([this] (std::uint16_t) { updateDeviceIcon(); });
    // The connections report later changes only; this call sets the first picture.
    updateDeviceIcon();
}

PanelPages::~PanelPages()
{
    button.removeListener (this);
}

void PanelPages::propagateFlag()
{
    // Each flag is written only when it differs, so the uid and attached-product handlers can call
    // this freely without setting an unchanged flag again.
    const bool on = selected.get();
    if (simplePage.shown.get() != on)
        simplePage.shown.set (on);
    if (advancedPage.shownPage.get() != on)
        advancedPage.shownPage.set (on);
}

void PanelPages::updateDeviceIcon()
{
    const auto uid = channel.uid.get();
    const auto product = channel.product.get();
    const auto hosted = attachedProductId.get();
    button.setImage (ProductPictures::getProductImageForRole (product, uid.inputChannelBitmap, false, static_cast<std::uint16_t> (hosted)));

    // Product 85 with input bitmap 384 and product 51 plugged in gives 40; its other inputs give
    // 28, and other products 33.
    if (product == consoleProduct)
        imageSize = uid.inputChannelBitmap == secondUsbInput ? secondUsbImageSize (hosted) : 28;
    else
        imageSize = defaultImageSize;
    button.setImageSize (imageSize);
    button.repaint();
}

void PanelPages::refreshLevels()
{
    simplePage.refreshLevels();
    if (channel.onBoardProcessing.get() && advancedPage.isVisible())
        advancedPage.applyPageToDevice();
}

void PanelPages::buttonClicked (juce::Button* b)
{
    if (b == &button)
        shownChannel.set (static_cast<MixerChannelTypeMixora> (key));
}
