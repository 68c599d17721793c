#pragma once

#include "DeesserGraph.h"
#include "MixoraInputProcessingPanel.h"

#include <session/MixoraSession.h>

#include <array>

class Session;
struct ConsoleChannelSettings;

/** Page 5 of the processing panel: the de-esser of one console input, with the de-esser graph, six
    knobs (threshold, ratio, attack, release, gain, frequency) and the page's "ACTIVE" switch over the
    de-esser group of the input's processing record. For other devices nothing is bound and the knobs
    keep their starting values. Message thread. */
class DeesserProcessingPanel : public MixoraInputProcessingPanel,
                               public juce::Button::Listener
{
public:
    /** The knobs, in grid order. */
    enum Knob
    {
        threshold,
        ratio,
        attack,
        release,
        gain,
        frequency,
        numKnobs
    };

    DeesserProcessingPanel (LocalProperty<int>& pageIndex, LocalProperty<bool>& processingEnabled,
                            MixoraSession::AudioDeviceChannel& channel, Session& session);
    ~DeesserProcessingPanel() override;

    /** Set by the host while the page is visible; binds the page to the channel's record. */
    LocalProperty<bool> shown { false };

    /** Drops the record's connections and, when shown, makes them again and loads the record. */
    void bindToChannel (bool shown);
    /** Writes the knobs the user turned into the record (set pattern). The host calls it on its tick
        while the page is shown. */
    void applyToDevice();

    void updateEnablement() override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    ParameterRotary& getKnob (Knob k) const { return *rotaries[static_cast<std::size_t> (k)]; }

    juce::Label activeLabel;
    std::unique_ptr<ToggleButton> activeToggle = makeActiveToggle();
    DeesserGraph graph { juce::Colour (accentColour) };

private:
    void onDeesserOnChanged (bool on);
    void onKnobValue (Knob k, float v);
    ConsoleChannelSettings* findRecord() const;

    MixoraSession::AudioDeviceChannel* channel;
    Session* session;
    std::array<sigslot::scoped_connection, 7> connections;   // the de-esser group, in group order

    JUCE_DECLARE_NON_COPYABLE (DeesserProcessingPanel)
};
