#pragma once

#include <devices/session/Session.h>
#include <session/MixoraSession.h>
#include <sync/Property_Base.h>
#include <ui/main/InputLevelPanel.h>
#include <ui/main/InputMeterPanel.h>
#include <ui/main/MeterLevels.h>
#include <ui/processing/GainAssistPanel.h>
#include <ui/processing/HfBoostPanel.h>
#include <ui/processing/HpfPanel.h>
#include <ui/processing/MicInstrumentPanel.h>
#include <ui/processing/NoiseReductionPanel.h>
#include <ui/processing/TogglePropertyPanel.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The simple settings page of one device channel in the channel-details overlay: the channel's
    name, its input gain and meter, and exactly the microphone controls its device has (high-pass,
    high-frequency boost, pad, gain assist, noise reduction; on the console's first input phantom
    power and microphone or instrument). The hosted controls are rebuilt whenever the page is shown
    or hidden and when the console's hosted device changes; a hidden page holds no pad or gain-assist
    control and its other controls are inactive. Message thread. */
class SubPanel : public juce::Component
{
public:
    using MicInstrumentPanel = ::MicInstrumentPanel;

    static constexpr int consoleKind = 1;
    static constexpr int toggleRowTop = 176;
    static constexpr int consolePadTop = 300;
    static constexpr int levelPanelWidth = 175;
    static constexpr int levelPanelHeight = 95;
    static constexpr float levelPanelScale = 1.5f;
    static constexpr juce::uint32 background = 0xff171717;
    static constexpr juce::uint32 levelButtonColour = 0xff2c2c2c;

    /** Everything referred to must outlive the page. devices: the device session whose settings
        records the console's inputs use; levels: the channel's mixer readout; levelChanging receives
        each pulse of the gain control; fixed60HzMode: the console hosts product 74. */
    SubPanel (Session& devices, MixoraSession::AudioDeviceChannel& channel, MeterLevels levels, LocalProperty<bool>& levelChanging,
              LocalProperty<bool>& fixed60HzMode);
    ~SubPanel() override;

    /** The page is the selected one. */
    LocalProperty<bool> shown { false };

    /** Chooses the hosted controls for the channel's device; shownNow is the page's shown flag. */
    void rebuildForDevice (bool shownNow);
    /** The "Pad" switch of a device that has one, while shown. */
    void rebuildPadToggle();
    /** The gain assist of a transmitter (or of the console's radio input), while shown. */
    void rebuildGainAssistPanel();
    /** Feeds the input meter from the channel's levels. */
    void refreshLevels();

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::Label nameLabel;
    InputLevelPanel levelPanel;
    InputMeterPanel meterPanel;
    HpfPanel hpfPanel;
    HfBoostPanel hfBoostPanel;
    std::unique_ptr<TogglePropertyPanel> padToggle;        // null: the device has none
    std::unique_ptr<GainAssistPanel> gainAssistPanel;
    std::unique_ptr<NoiseReductionPanel> noiseReductionPanel;
    std::unique_ptr<TogglePropertyPanel> phantomPowerToggle;   // "P48"
    std::unique_ptr<MicInstrumentPanel> micInstrumentPanel;    // uses the "P48" switch's enabling

private:
    /** The console's input of bitmap n. */
    bool isConsoleInput (std::uint32_t n) const;
    BrozelSettingsState& consoleSettings() const;

    Session& devices;
    MixoraSession::AudioDeviceChannel& channel;
    LocalProperty<bool>& levelChanging;
    int deviceKind = 0;

    sigslot::scoped_connection shownConnection, levelPulseConnection, fixed60HzConnection, nameConnection, microphoneTypeConnection;

    JUCE_DECLARE_NON_COPYABLE (SubPanel)
};
