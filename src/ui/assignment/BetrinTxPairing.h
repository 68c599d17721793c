#pragma once

#include <session/MixoraSession.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The row that shows how one transmitter of a wireless receiver is paired. For now it keeps the
    receiver and the transmitter it shows and draws an empty row. Message thread. */
class BetrinTxPairing : public juce::Component
{
public:
    /** channel and session must outlive the row. */
    BetrinTxPairing (MixoraSession::AudioDeviceChannel& channel, MixoraSession& session);

    void paint (juce::Graphics& g) override;

    LocalProperty<BaseSessionInfo::UID> deviceUid;      // the receiver; the empty uid for none
    LocalProperty<bool> secondTransmitter { false };    // the receiver's second transmitter, else its first

private:
    JUCE_DECLARE_NON_COPYABLE (BetrinTxPairing)
};
