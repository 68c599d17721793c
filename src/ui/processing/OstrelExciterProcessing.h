#pragma once

#include "MixoraInputProcessingPanel.h"
#include "OstrelExciterGraph.h"

#include <session/MixoraSession.h>
#include <ui/main/MeterLevels.h>

/** Page 2 of the processing panel: the device's two on-board enhancers side by side, the low-end
    enhancer (drive and tune) on the left and the exciter (harmonics and tune) on the right, each with
    its own switch, and a master switch that turns both on when both are off and both off otherwise.
    On a console only the master switch is shown. It follows the compressor page for the attached
    devices and the state text. Message thread. */
class OstrelExciterProcessing : public MixoraInputProcessingPanel,
                                public juce::Button::Listener
{
public:
    OstrelExciterProcessing (LocalProperty<int>& pageIndex, LocalProperty<bool>& processingEnabled,
                             MixoraSession::AudioDeviceChannel& channel, const MeterLevels& levelSource,
                             LocalProperty<int>& attachedProductId);
    ~OstrelExciterProcessing() override;

    /** Set by the host while the page is the visible one; binds the page to the channel's blocks. */
    LocalProperty<bool> shown { false };

    /** Drops the blocks' connections and the knobs and, when shown, builds them again. */
    void bindToChannel (bool shown);
    /** The low-end enhancer's block changed. */
    void onDunmorParamsChanged (const DunmorParams& p);
    /** The exciter's block changed. */
    void onVeylaExciterParamsChanged (const VeylaExciterParams& p);
    /** The attached device changed: whether the page offers knobs, then a new binding. */
    void onAttachedProductChanged (int productId);
    /** Feeds the graph the channel's level and writes the knobs the user turned into the blocks. */
    void applyToDevice();

    void updateEnablement() override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    bool isAvailable() const noexcept { return available; }
    bool isTextInsteadOfGraph() const noexcept { return textInsteadOfGraph; }

    juce::Label activeLabel;
    std::unique_ptr<ToggleButton> activeToggle = makeActiveToggle();   // both enhancers
    juce::Label dunmorActiveLabel;
    std::unique_ptr<ToggleButton> dunmorToggle = makeActiveToggle();
    juce::Label veylaActiveLabel;
    std::unique_ptr<ToggleButton> veylaToggle = makeActiveToggle();
    OstrelExciterGraph graph { juce::Colour (accentColour) };

private:
    MixoraSession::AudioDeviceChannel* channel;
    const MeterLevels* levelSource;
    LocalProperty<int>* attachedProductId;
    bool available = true;
    bool textInsteadOfGraph = false;
    bool activeForPaint = false;
    sigslot::scoped_connection veylaConnection, dunmorConnection;
    sigslot::scoped_connection attachedProductConnection;

    JUCE_DECLARE_NON_COPYABLE (OstrelExciterProcessing)
};
