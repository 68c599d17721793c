#pragma once

#include "MainMenuOption.h"
#include "NewStripButton.h"
#include "Strip.h"

#include <engine/AudioIODevices.h>
#include <engine/MixerChannelTypeMixora.h>

#include <memory>
#include <vector>

/** The live page's row of channel strips: one per session channel, in position order, in a
    horizontally scrolling viewport, closed by the new-channel button. The row is rebuilt from scratch
    on every change of the session's channels; only the scroll position survives. A microphone strip
    that gets selected opens the details of its channel. Message thread. */
class MixerPanel : public juce::Component
{
public:
    using MenuSignal = sigslot::signal_base<sigslot::detail::null_mutex, MainMenuOption>;

    /** Everything referred to must outlive the row. shownChannel: the details overlay's channel, 13
        none. attachedProductId and fixed60HzMode: the engine's, for the microphone strips. */
    MixerPanel (Mixer& mixer, HidDevices& hidDevices, MixoraSession& session, MultiTrackRecorder& recorder,
                LocalProperty<MixerChannelTypeMixora>& shownChannel, AudioIODevices& audioDevices, MenuSignal& mainMenuSelected,
                MixoraSmartPads& smartPads, LocalProperty<int>& attachedProductId, LocalProperty<bool>& fixed60HzMode);
    ~MixerPanel() override;

    /** Deletes every strip and makes one per channel again, keeping the scroll position. */
    void rebuildStrips();
    /** Scrolls so that the new-channel button is in view. */
    void scrollToEnd();

    const std::vector<std::unique_ptr<Strip>>& getStrips() const noexcept { return strips; }
    NewStripButton& getNewStripButton() noexcept { return newStripButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int stripPitch = 156;     // a strip's width and the gap to the next
    static constexpr int buttonWidth = 35;
    static constexpr int leftMargin = 8;

private:
    Mixer& mixer;
    HidDevices& hidDevices;
    MixoraSession& session;
    MultiTrackRecorder& recorder;
    LocalProperty<MixerChannelTypeMixora>& shownChannel;
    AudioIODevices& audioDevices;
    MenuSignal& mainMenuSelected;
    LocalProperty<int>& attachedProductId;
    LocalProperty<bool>& fixed60HzMode;

    juce::Viewport viewport;
    juce::Component container;
    std::vector<std::unique_ptr<Strip>> strips;
    std::vector<sigslot::scoped_connection> stripConnections;   // the strips' selected, released before the strips
    NewStripButton newStripButton;
    int savedViewX = 0;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (MixerPanel)
};
