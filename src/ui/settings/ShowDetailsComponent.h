#pragma once

#include "PanelPages.h"

#include <devices/session/Session.h>
#include <engine/MixerChannelTypeMixora.h>
#include <engine/mixer/Mixer.h>
#include <session/MixoraSession.h>
#include <sync/Property_Base.h>
#include <ui/widgets/CloseButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

/** The panel of the channel-details overlay: a header with one page button per device channel that
    holds a present maker's device (in mixer order), the close button and "Restore to Default"; under
    it the selected channel's simple page and, in advanced mode, its advanced processing page on the
    right. Pages are made once, for the channel slots whose mixer input levels exist. Message thread. */
class ShowDetailsComponent : public juce::Component,
                             public juce::Button::Listener
{
public:
    using VoidSignal = sigslot::signal_base<sigslot::detail::null_mutex>;

    static constexpr int panelWidth = 859;
    static constexpr int panelHeight = 418;
    static constexpr int headerHeight = 76;
    static constexpr int pageButtonSize = 42;
    static constexpr int pageButtonPitch = 62;
    static constexpr int advancedWidth = 609;
    static constexpr int advancedGap = 2;
    static constexpr float unselectedAlpha = 0.3f;

    /** Everything referred to must outlive the panel. */
    ShowDetailsComponent (MixoraSession& session, Session& devices, Mixer& mixer, LocalProperty<MixerChannelTypeMixora>& channel,
                          VoidSignal& closeRequested, LocalProperty<bool>& levelChanging, LocalProperty<int>& attachedProductId,
                          LocalProperty<bool>& fixed60HzMode);
    ~ShowDetailsComponent() override;

    /** Shows the page of channel c (none when it has no page) and the buttons of the present devices. */
    void selectPage (MixerChannelTypeMixora c);
    /** Shows or hides the advanced page of the page with key. */
    void setAdvancedVisible (int key, bool on);

    /** The page of slot key, or null. */
    PanelPages* getPage (int key) const;

    /** Whether the page's button belongs in the header: its device is present, a maker's, not the
        console's pad input, and not the second USB input while the console hosts nothing it supports. */
    bool takesPart (const PanelPages& page) const;

    void buttonClicked (juce::Button* button) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    CloseButton closeButton;
    juce::Label restoreLabel;

private:
    bool isSecondUsbPageWithoutDevice (const PanelPages& page) const;

    LocalProperty<MixerChannelTypeMixora>& channel;
    VoidSignal& closeRequested;
    LocalProperty<int>& attachedProductId;
    std::map<int, std::unique_ptr<PanelPages>> pages;   // by slot index

    sigslot::scoped_connection advancedConnection, attachedConnection, channelConnection;

    JUCE_DECLARE_NON_COPYABLE (ShowDetailsComponent)
};
