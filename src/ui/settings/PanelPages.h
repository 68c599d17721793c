#pragma once

#include "SubPanel.h"

#include <devices/session/Session.h>
#include <engine/MixerChannelTypeMixora.h>
#include <session/MixoraSession.h>
#include <sync/Property_Base.h>
#include <ui/main/MeterLevels.h>
#include <ui/processing/OstrelPanel.h>
#include <ui/widgets/ChannelButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** One device channel's pages in the channel-details overlay: its page button in the header, its
    simple settings page and its advanced processing page. The overlay adds all three as its own
    children and lays them out; this object keeps them in step with the channel's device and with
    the page's selection. Message thread. */
class PanelPages : public juce::Component,
                   public juce::Button::Listener
{
public:
    static constexpr int defaultImageSize = 33;

    /** Everything referred to must outlive the pages. shownChannel: the overlay's channel, which a
        click on the page button sets to key; levelChanging: the overlay's relay of the gain
        control's pulse; attachedProductId and fixed60HzMode: the product on the console's second USB
        port and whether it is 74. */
    PanelPages (Session& devices, MixoraSession::AudioDeviceChannel& channel, MeterLevels levels,
                LocalProperty<MixerChannelTypeMixora>& shownChannel, LocalProperty<bool>& levelChanging, int key,
                LocalProperty<int>& attachedProductId, LocalProperty<bool>& fixed60HzMode);
    ~PanelPages() override;

    /** The page is the overlay's selected one. */
    LocalProperty<bool> selected { false };

    /** Gives the simple page's shown flag and the advanced page's selected flag the value of selected. */
    void propagateFlag();
    /** The button's picture and its size for the channel's device. */
    void updateDeviceIcon();
    /** The overlay's tick while the page is selected: the simple page's meter, then the visible
        advanced page's processing refresh while the channel is in advanced mode. */
    void refreshLevels();

    /** The size the button's picture is drawn at. */
    int getImageSize() const noexcept { return imageSize; }

    void buttonClicked (juce::Button* button) override;

    const int key;                                 // the channel's slot index
    MixoraSession::AudioDeviceChannel& channel;
    const MeterLevels levels;   // the advanced page reads it by reference
    ChannelButton button { defaultImageSize };
    SubPanel simplePage;
    OstrelPanel advancedPage;

private:
    LocalProperty<MixerChannelTypeMixora>& shownChannel;
    LocalProperty<int>& attachedProductId;
    int imageSize = defaultImageSize;

    sigslot::scoped_connection selectedConnection, uidConnection, productConnection, attachedConnection;

    JUCE_DECLARE_NON_COPYABLE (PanelPages)
};
