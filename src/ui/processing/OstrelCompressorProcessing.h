#pragma once

#include "CompressorGraph.h"
#include "MixoraInputProcessingPanel.h"

#include <session/MixoraSession.h>
#include <ui/main/MeterLevels.h>

/** Page 0 of the processing panel: the device's on-board compressor, over the channel's compressor
    block. Its five knobs (threshold, ratio, attack, release, make-up gain) take the ranges of the
    device's processing generation, the block's `generation`; generation 0 has none. On the console's
    USB input the attached device decides: some offer no knobs, and for many a state text stands in
    for the graph. Knob turns reach the block only through applyToDevice, the host's 50 ms tick;
    the block's changes (the device's, or the switch's) move the knobs unless they echo the page's own
    write. Message thread. */
class OstrelCompressorProcessing : public MixoraInputProcessingPanel,
                                   public juce::Button::Listener
{
public:
    OstrelCompressorProcessing (LocalProperty<int>& pageIndex, LocalProperty<bool>& processingEnabled,
                                MixoraSession::AudioDeviceChannel& channel, const MeterLevels& levelSource,
                                LocalProperty<int>& attachedProductId);
    ~OstrelCompressorProcessing() override;

    /** Set by the host while the page is the visible one; binds the page to the channel's block. */
    LocalProperty<bool> shown { false };

    /** Drops the block's connection and the knobs and, when shown, builds them again. */
    void bindToChannel (bool shown);
    /** The block changed: the switch, the graph and (unless it is the page's own write) the knobs follow. */
    void onCompressorParamsChanged (const CompressorParams& p);
    /** The attached device changed: whether the page offers knobs, then a new binding. */
    void onAttachedProductChanged (int productId);
    /** Feeds the graph the channel's level and writes the knobs the user turned into the block. */
    void applyToDevice();

    /** The attached devices for which a state text replaces the graph on the console's USB input. */
    static bool showsStatusInsteadOfGraph (int productId) noexcept;
    /** The attached devices whose on-board blocks get no knobs on the console's USB input. */
    static bool offersNoKnobs (int productId) noexcept;

    void updateEnablement() override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The page offers knobs (false for some devices on the console's USB input). */
    bool isAvailable() const noexcept { return available; }
    /** A state text replaces the graph. */
    bool isTextInsteadOfGraph() const noexcept { return textInsteadOfGraph; }

    juce::Label activeLabel;
    std::unique_ptr<ToggleButton> activeToggle = makeActiveToggle();
    CompressorGraph graph { juce::Colour (accentColour) };

private:
    void buildKnobs (const CompressorParams& p);
    bool isActive() const;

    MixoraSession::AudioDeviceChannel* channel;
    const MeterLevels* levelSource;
    LocalProperty<int>* attachedProductId;
    bool available = true;
    bool textInsteadOfGraph = false;
    int knobGeneration = -1;   // the generation the knobs were built for; -1 while none are
    sigslot::scoped_connection paramsConnection;
    sigslot::scoped_connection attachedProductConnection;

    JUCE_DECLARE_NON_COPYABLE (OstrelCompressorProcessing)
};
