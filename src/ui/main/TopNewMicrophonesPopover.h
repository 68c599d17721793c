#pragma once

#include "Top.h"

#include <session/ChannelUID.h>

/** The call-out content behind the new-microphones badge: the microphones that have no channel yet.
    It empties itself once each has a slot, drops those whose device leaves, and leads to the
    channel-assignment window when clicked. The top bar never shows it yet; it makes the clean-up calls. */
class Top::NewMicrophonesPopover : public juce::Component
{
public:
    static constexpr int width = 46;
    static constexpr int height = 39;

    NewMicrophonesPopover (HidDevices& hidDevices, MixoraSession& session, MenuSignal& mainMenuSelected);
    ~NewMicrophonesPopover() override;

    /** Empties the list and closes the call-out box that holds the pop-over, if any. */
    void clearAndDismiss();

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void focusLost (FocusChangeType cause) override;

    LocalProperty<std::vector<ChannelUID>> newMicrophones;

private:
    void onChannelsChanged();
    void onDeviceRemoved (int deviceId);

    HidDevices& hidDevices;
    MixoraSession& session;
    MenuSignal& mainMenuSelected;
    std::unique_ptr<juce::Drawable> microphone;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (NewMicrophonesPopover)
};
