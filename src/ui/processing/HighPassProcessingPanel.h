#pragma once

#include "HighPassGraph.h"
#include "MixoraInputProcessingPanel.h"

#include <session/MixoraSession.h>

#include <array>

class Session;
struct ConsoleChannelSettings;

/** Page 3 of the processing panel: the high-pass filter of one console input, over the high-pass
    group of the input's processing record. In full mode it shows the high-pass graph and two knobs,
    frequency and slope, made when the page is bound and deleted when it is unbound or the attached
    device changes. In simple mode, on the console's USB input with some attached devices, fixed
    frequencies stand in: "60Hz" while the host's 60 Hz flag is set, else "75Hz" and "150Hz", which
    each only switch their own flag on; the frequency follows the lower one first. The page reads the
    60 Hz flag when it binds, enables and paints; it does not listen to it. Message thread. */
class HighPassProcessingPanel : public MixoraInputProcessingPanel,
                                public juce::Button::Listener
{
public:
    HighPassProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processingEnabled,
                             MixoraSession::AudioDeviceChannel& channel, Session& session,
                             LocalProperty<int>& attachedProductId, LocalProperty<bool>& fixed60HzMode);
    ~HighPassProcessingPanel() override;

    /** Set by the host while the page is visible; binds the page to the channel's record. */
    LocalProperty<bool> shown { false };

    /** The attached device changed: the knobs go, the mode is chosen again, then a new binding. */
    void onAttachedProductChanged (int productId);
    /** Drops the record's connections (and the knobs) and, when shown, makes them again. */
    void bindToChannel (bool shown);
    /** Full mode: writes the knobs the user turned into the record's frequency and slope (set
        pattern). Simple mode writes nothing here. The host calls it on its tick while shown. */
    void applyToDevice();

    void updateEnablement() override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Simple mode: fixed frequencies in place of the knobs and the graph. */
    bool isSimpleMode() const noexcept { return simpleMode; }
    /** Where "60Hz" or "75Hz", and "150Hz", are written. */
    juce::Rectangle<int> getCaptionArea60And75() const noexcept { return textRect60And75; }
    juce::Rectangle<int> getCaptionArea150() const noexcept { return textRect150; }

    HighPassGraph graph { juce::Colour (accentColour) };
    juce::Label activeLabel;
    std::unique_ptr<ToggleButton> activeToggle = makeActiveToggle();
    std::unique_ptr<ToggleButton> switch60Hz = makeActiveToggle();
    std::unique_ptr<ToggleButton> switch75Hz = makeActiveToggle();
    std::unique_ptr<ToggleButton> switch150Hz = makeActiveToggle();

private:
    void onHpfOnChanged (bool on);
    void onFrequencyChanged (float f);
    void onSlopeChanged (float s);
    void applySimpleFrequency();
    void disconnectRecord();
    ConsoleChannelSettings* findRecord() const;

    MixoraSession::AudioDeviceChannel* channel;
    Session* session;
    LocalProperty<bool>* fixed60HzMode;
    juce::Rectangle<int> textRect60And75, textRect150;
    bool activeForPaint = false;
    bool simpleMode = false;
    // on, frequency and slope in both modes; then on again, the lower and the higher switch in simple mode
    std::array<sigslot::scoped_connection, 6> connections;
    sigslot::scoped_connection attachedProductConnection;

    JUCE_DECLARE_NON_COPYABLE (HighPassProcessingPanel)
};
