#pragma once

#include "ShowDetailsComponent.h"

#include <devices/session/Session.h>
#include <engine/MixerChannelTypeMixora.h>
#include <engine/mixer/Mixer.h>
#include <session/MixoraSession.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The channel-details overlay: a dimmed backdrop over the whole main window with the details panel
    centred on it. Writing a device channel (0 to 6) into `channel` opens it on that channel; any other
    value (13) closes it. It closes by its close button, by a press outside the panel, when the shown
    channel's device goes, and when the selected page cannot be shown. While a microphone channel is
    shown, its meters read the mixer's input strip, as they do while a strip's own gain control shows.
    Message thread. */
class ShowDetailsOverlay : public juce::Component
{
public:
    using VoidSignal = ShowDetailsComponent::VoidSignal;

    static constexpr MixerChannelTypeMixora closed = MixerChannelTypeMixora::stream;
    static constexpr juce::uint8 backdropAlpha = 0xe6;

    /** Everything referred to must outlive the overlay. devices: the device session of the channels'
        settings records; attachedProductId: the product on the console's second USB port (0xFFFF
        none); fixed60HzMode: that product is 74. */
    ShowDetailsOverlay (MixoraSession& session, Session& devices, Mixer& mixer, LocalProperty<int>& attachedProductId,
                        LocalProperty<bool>& fixed60HzMode);
    ~ShowDetailsOverlay() override;

    /** The live page's tick: the shown page's meters and its advanced page's refresh. */
    void refreshMeters();

    LocalProperty<MixerChannelTypeMixora> channel { closed };   // the shown device channel; 13 none
    /** Carries the simple page's gain-control pulse to the advanced pages. */
    LocalProperty<bool> levelChanging { false };
    VoidSignal closeRequested;

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ShowDetailsComponent content;

private:
    void onChannelChanged (MixerChannelTypeMixora c);
    void onPresenceChanged (MixerChannelTypeMixora shownChannel, bool present);
    void close();

    MixoraSession& session;
    Mixer& mixer;
    std::shared_ptr<int> lifetime = std::make_shared<int> (0);   // what a late close from another thread checks
    sigslot::scoped_connection presenceConnection, channelConnection, closeConnection;

    JUCE_DECLARE_NON_COPYABLE (ShowDetailsOverlay)
};
