#pragma once

#include <ui/widgets/TalmirLookAndFeel.h>

#include <engine/UIMode.h>

#include <sigslot/signal.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class ApplicationSettings;
class AudioIODevices;
class CircledButton;
class MixoraSession;

/** The bar across the bottom of the main window: the wordmark, then the headphone output (mute and mix)
    on the left and the monitor output (mute, mix and the system device that plays it) on the right.
    It writes the session's mixes and mutes and the settings' output device when the user acts, and
    follows every change made elsewhere. Message thread. */
class Bottom : public juce::Component,
               public juce::Button::Listener,
               public juce::ComboBox::Listener
{
public:
    /** The mix combo boxes' look: the application's, with their list items drawn centred in white
        and each mix's picture at the left. */
    class MixComboLookAndFeel : public TalmirLookAndFeel
    {
    public:
        explicit MixComboLookAndFeel (LocalProperty<juce::String>& interfaceLanguage);

        void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                                bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                const juce::Drawable* icon, const juce::Colour* textColour) override;
    };

    /** The device combo's item that chooses no monitor device; the list's devices follow from id 2. */
    static constexpr int noOutputItemId = 1;

    /** Everything referred to must outlive the bar. */
    Bottom (MixoraSession& session, AudioIODevices& audioDevices, ApplicationSettings& settings, LocalProperty<UIMode>& uiMode);
    ~Bottom() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** Fills the device combo from the device list again, selecting the stored device when it is there. */
    void rebuildOutputDevices();
    /** Fills both mix combos with the mixes offered now. */
    void rebuildMixLists();
    /** The combos' texts: PLAYBACK on the recordings page, LISTEN while listening, else the mix names. */
    void updateMixTexts();
    /** Which mix combos can be used now (dimmed when not). */
    void updateMixEnablement();

    CircledButton& getHeadphoneMuteButton() noexcept { return *headphoneMuteButton; }
    CircledButton& getMonitorMuteButton() noexcept { return *monitorMuteButton; }
    juce::ComboBox& getHeadphoneMixCombo() noexcept { return headphoneMixCombo; }
    juce::ComboBox& getMonitorMixCombo() noexcept { return monitorMixCombo; }
    juce::ComboBox& getDeviceCombo() noexcept { return deviceCombo; }

private:
    void showHeadphoneMute (bool muted);
    void showMonitorMute (bool muted);
    void selectOutputDevice (const juce::String& name);

    MixoraSession& session;
    AudioIODevices& audioDevices;
    ApplicationSettings& settings;
    LocalProperty<UIMode>& uiMode;

    std::unique_ptr<juce::Drawable> wordmark;
    std::unique_ptr<CircledButton> headphoneMuteButton;
    juce::ComboBox headphoneMixCombo;
    std::unique_ptr<CircledButton> monitorMuteButton;
    juce::ComboBox monitorMixCombo;
    juce::ComboBox deviceCombo;
    MixComboLookAndFeel mixComboLookAndFeel;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (Bottom)
};
