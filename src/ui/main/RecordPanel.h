#pragma once

#include "MixerPanel.h"

#include <ui/pads/SmartPadsPanel.h>
#include <ui/settings/ShowDetailsOverlay.h>

/** The live-mixer page: the strip row, and while the sounds channel is assigned the pads panel on the
    right with a fade between them. Its 50 ms timer refreshes every meter of the page: the details
    overlay's, the strips', the sounds strip's. Message thread. */
class RecordPanel : public juce::Component, private juce::Timer
{
public:
    /** The fade from the end of the strip row into black before the pads panel; it takes no clicks. */
    class Shadow : public juce::Component
    {
    public:
        Shadow();
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::ColourGradient gradient;

        JUCE_DECLARE_NON_COPYABLE (Shadow)
    };

    /** Everything referred to must outlive the page. */
    RecordPanel (Mixer& mixer, HidDevices& hidDevices, MixoraSession& session, MixoraSmartPads& smartPads, MultiTrackRecorder& recorder,
                 SoundPadAssigner& padAssigner, juce::AudioFormatManager& formats, ShowDetailsOverlay& detailsOverlay,
                 AudioIODevices& audioDevices, MixerPanel::MenuSignal& mainMenuSelected, LocalProperty<int>& attachedProductId,
                 LocalProperty<bool>& fixed60HzMode, Session& deviceSession);
    ~RecordPanel() override;

    /** Shows the pads panel and the fade exactly while the sounds channel is assigned. */
    void updatePadsVisibility();
    /** The page's tick: what the timer does every 50 ms. */
    void refreshLevels();

    MixerPanel& getMixerPanel() noexcept { return mixerPanel; }
    Shadow& getShadow() noexcept { return shadow; }
    SmartPadsPanel& getPadsPanel() noexcept { return padsPanel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int tickMs = 50;
    static constexpr int margin = 9;
    static constexpr int padsWidth = 347;
    static constexpr int shadowWidth = 75;

private:
    void timerCallback() override;

    MixoraSession& session;
    ShowDetailsOverlay& detailsOverlay;
    MixerPanel mixerPanel;
    Shadow shadow;
    SmartPadsPanel padsPanel;
    sigslot::scoped_connection channelsConnection;

    JUCE_DECLARE_NON_COPYABLE (RecordPanel)
};
