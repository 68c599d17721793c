#pragma once

#include "MixoraInputProcessingPanel.h"
#include "PanningGraph.h"

#include <session/MixoraSession.h>

class Session;
struct ConsoleChannelSettings;

/** Page 6 of the processing panel: the stereo position of one console input, with the panning graph,
    one pan knob and the page's "ACTIVE" switch over the pan group of the input's processing record.
    For other devices nothing is bound: no knob, "DEACTIVATED" in the graph's place. On the console's
    USB input some attached devices offer no panning: then there is no knob and no text, and the
    switch still flips the record's flag. Message thread. */
class PanningProcessingPanel : public MixoraInputProcessingPanel,
                               public juce::Button::Listener
{
public:
    PanningProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processingEnabled,
                            MixoraSession::AudioDeviceChannel& channel, Session& session,
                            LocalProperty<int>& attachedProductId);
    ~PanningProcessingPanel() override;

    /** Set by the host while the page is visible; binds the page to the channel's record. */
    LocalProperty<bool> shown { false };

    /** The attached device changed: whether panning is offered, then a new binding. */
    void onAttachedProductChanged (int productId);
    /** Drops the record's connections and, when shown, makes them again. */
    void bindToChannel (bool shown);
    /** Shows or hides the switch and its label (the host hides them where panning is the only page). */
    void setActiveControlsVisible (bool visible);
    /** Writes the knob into the record's pan, left and right, when the user turned it away from the
        record's pan. The host calls it on its tick while the page is shown. */
    void applyToDevice();

    void updateEnablement() override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The device offers panning. */
    bool isAvailable() const noexcept { return available; }
    /** The pan knob. */
    PanRotary& getKnob() const;

    juce::Label activeLabel;
    std::unique_ptr<ToggleButton> activeToggle = makeActiveToggle();
    PanningGraph graph { juce::Colour (accentColour) };

private:
    void onPanOnChanged (bool on);
    void onPanChanged (float pan);
    ConsoleChannelSettings* findRecord() const;

    MixoraSession::AudioDeviceChannel* channel;
    Session* session;
    bool available = true;
    sigslot::scoped_connection panOnConnection, panConnection;
    sigslot::scoped_connection attachedProductConnection;

    JUCE_DECLARE_NON_COPYABLE (PanningProcessingPanel)
};
