#pragma once

#include <engine/MixerChannelTypeMixora.h>
#include <engine/mixer/Mixer.h>
#include <session/MixoraSession.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The overlay that shows one channel's details over the strip row. For now it only keeps the shown
    channel that the strips write; it is never shown. Message thread. */
class ShowDetailsOverlay : public juce::Component
{
public:
    /** Everything referred to must outlive the overlay. */
    ShowDetailsOverlay (MixoraSession& session, Mixer& mixer, LocalProperty<int>& attachedProductId, LocalProperty<bool>& fixed60HzMode);

    /** The live page's tick for the shown channel's page. */
    void refreshMeters();

    LocalProperty<MixerChannelTypeMixora> channel { MixerChannelTypeMixora::stream };   // stream (13): none shown

private:
    JUCE_DECLARE_NON_COPYABLE (ShowDetailsOverlay)
};
