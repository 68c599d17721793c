#pragma once

#include "MainMenuOption.h"
#include "Strip.h"
#include "WarningIcon.h"

#include <ui/assignment/BetrinTxPairing.h>

#include <hid/HidDevices.h>

#include <memory>

/** The strip of a device channel fed by one of the maker's devices: the device's picture, whether it
    is here, a firmware warning (a press on it opens the firmware window), a battery gauge for the
    wireless devices, the pairing row of the receivers that are plugged in but not in use, the alert
    badge and, for the console, its label. The fader is disabled where this strip cannot edit the mix:
    a device's own headphone mix on the products that feed it from the device. Message thread. */
class MicrophoneStrip : public Strip
{
public:
    using MenuSignal = sigslot::signal_base<sigslot::detail::null_mutex, MainMenuOption>;

    /** The area shown while the device is away: an unplugged cable, and a busy bar while the device is
        expected back. */
    class DisconnectedPanel : public juce::Component
    {
    public:
        /** awaitingDevice must outlive the panel. */
        explicit DisconnectedPanel (LocalProperty<bool>& awaitingDevice);

        void paint (juce::Graphics& g) override;
        void resized() override;

        LocalProperty<bool> showPicture { false };   // the cable picture is drawn

        juce::ProgressBar& getProgressBar() noexcept { return progressBar; }

    private:
        double progress = -1.0;
        std::unique_ptr<juce::Drawable> picture;
        juce::ProgressBar progressBar { progress };
        std::vector<sigslot::scoped_connection> connections;

        JUCE_DECLARE_NON_COPYABLE (DisconnectedPanel)
    };

    /** A wireless device's battery gauge. */
    class BatteryIndicator : public juce::Component
    {
    public:
        /** level (percent) must outlive the indicator. */
        explicit BatteryIndicator (LocalProperty<std::uint8_t>& level);

        void paint (juce::Graphics& g) override;

    private:
        LocalProperty<std::uint8_t>& level;
        std::unique_ptr<juce::Drawable> outline, fill;
        sigslot::scoped_connection connection;

        JUCE_DECLARE_NON_COPYABLE (BatteryIndicator)
    };

    /** Everything referred to must outlive the strip. channelType: the slot, 0 to 6.
        attachedProductId: the device on the console's second USB port, 0xffff none. */
    MicrophoneStrip (MixoraSession::AudioDeviceChannel& channel, MeterLevels meterLevels, Mixer& mixer, MultiTrackRecorder& recorder,
                     MixoraSession& session, HidDevices& hidDevices, MenuSignal& mainMenuSelected, int channelType,
                     LocalProperty<int>& attachedProductId);
    ~MicrophoneStrip() override;

    void refreshColours() override;
    void showLinkButton() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;

    static constexpr int warningPressBelow = 30;   // presses lower than this on the warning open the firmware window

protected:
    void onPresentChanged (bool present);
    void refreshIcon();
    void refreshPairing();
    void showAlert (bool alert);
    void onFirmwareRequiredChanged (bool required);

    MixoraSession::AudioDeviceChannel& deviceChannel;
    HidDevices& hidDevices;
    MenuSignal& mainMenuSelected;
    LocalProperty<int>& attachedProductId;

    std::unique_ptr<juce::Drawable> badge;
    std::unique_ptr<juce::Drawable> consoleLabel;
    DisconnectedPanel absentPanel;
    BetrinTxPairing pairingRow;
    WarningIcon warningIcon;
    std::unique_ptr<BatteryIndicator> batteryIndicator;

private:
    std::vector<sigslot::scoped_connection> connections;
    sigslot::scoped_connection uidConnection;

    JUCE_DECLARE_NON_COPYABLE (MicrophoneStrip)
};
