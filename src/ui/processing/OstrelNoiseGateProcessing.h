#pragma once

#include "MixoraInputProcessingPanel.h"
#include "NoiseGateGraph.h"

#include <session/MixoraSession.h>
#include <ui/main/MeterLevels.h>

/** Page 1 of the processing panel, the one it shows first: the device's on-board noise gate, over
    the channel's gate block, with six knobs (threshold, attack, hold, release, range, hysteresis).
    RANGE shows the attenuation as a positive number; the block stores it negative. It follows the
    compressor page for the attached devices and the state text. Message thread. */
class OstrelNoiseGateProcessing : public MixoraInputProcessingPanel,
                                  public juce::Button::Listener
{
public:
    OstrelNoiseGateProcessing (LocalProperty<int>& pageIndex, LocalProperty<bool>& processingEnabled,
                               MixoraSession::AudioDeviceChannel& channel, const MeterLevels& levelSource,
                               LocalProperty<int>& attachedProductId);
    ~OstrelNoiseGateProcessing() override;

    /** Set by the host while the page is the visible one; binds the page to the channel's block. */
    LocalProperty<bool> shown { false };

    /** Feeds the graph the channel's level and writes the knobs the user turned into the block. */
    virtual void applyToDevice();
    /** Drops the block's connection and the knobs and, when shown, builds them again. */
    virtual void bindToChannel (bool shown);
    /** The block changed: the switch, the graph and (unless it is the page's own write) the knobs follow. */
    void onNoiseGateParamsChanged (const NoiseGateParams& p);
    /** The attached device changed: whether the page offers knobs, then a new binding. */
    void onAttachedProductChanged (int productId);

    void updateEnablement() override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    bool isAvailable() const noexcept { return available; }
    bool isTextInsteadOfGraph() const noexcept { return textInsteadOfGraph; }

    std::unique_ptr<ToggleButton> activeToggle = makeActiveToggle();
    NoiseGateGraph graph { juce::Colour (accentColour) };
    juce::Label activeLabel;

private:
    bool isActive() const;

    MixoraSession::AudioDeviceChannel* channel;
    const MeterLevels* levelSource;
    LocalProperty<int>* attachedProductId;
    sigslot::scoped_connection paramsConnection;
    sigslot::scoped_connection attachedProductConnection;
    bool available = true;
    bool textInsteadOfGraph = false;

    JUCE_DECLARE_NON_COPYABLE (OstrelNoiseGateProcessing)
};
