#pragma once

#include "FirmwareUpdateComponent.h"

/** The notice laid over the whole firmware window before a wireless kit is updated: every device of
    a kit must end up on the latest firmware. Its Intro page offers to go ahead or to say that not all
    devices are at hand; the Caution page that follows offers to go back or to go ahead anyway. It
    decides nothing: it remembers the request it guards (target; the null uid for "Update All") and
    reports going ahead through continueRequested. Message thread only. */
class FirmwareUpdateComponent::WirelessWarning : public juce::Component, public juce::Button::Listener
{
public:
    enum class ModeType : std::int32_t
    {
        Intro = 0,
        Caution = 1
    };

    static constexpr juce::uint32 readyColour = 0xff5394f6;
    static constexpr juce::uint32 greyColour = 0xff7a7a7a;
    static constexpr juce::uint32 continueColour = 0xffc20000;

    WirelessWarning();
    ~WirelessWarning() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    LocalProperty<UID> target { UID::invalid() };   // the device whose update waits; the null uid: all devices
    LocalProperty<ModeType> mode { ModeType::Intro };
    LocalProperty<bool> shown { false };
    Signal continueRequested;                        // the user chose to go ahead

    juce::TextButton readyButton { "I have my wireless devices ready" };
    juce::TextButton notAllButton { "I don't have all of my devices" };
    juce::TextButton goBackButton { "Go Back" };
    juce::TextButton continueAnywayButton { "Continue Anyway" };

private:
    void shownChanged (bool isShown);
    void modeChanged (ModeType m);

    std::unique_ptr<juce::Drawable> banner;
    std::unique_ptr<juce::Drawable> warningIcon;

    JUCE_DECLARE_NON_COPYABLE (WirelessWarning)
};
