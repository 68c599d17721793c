#pragma once

#include "MainMenuOption.h"

#include <engine/UIMode.h>
#include <engine/MixTypeMixora.h>
#include <session/MultiTrackRecorder.h>

#include <sigslot/signal.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class CircledButton;
class ColouredDrawableButton;
class GenericFirmwareUpdater;
class HidDevices;
class MainMenuButton;
class MeterComponent;
class Mixer;
class MixoraKeyListener;
class MixoraSession;

/** The bar across the top of the main window: the record button, the take's time and the marker
    button on the left; the master meter and, under it, the mix the mixer view edits in the middle; the
    page switch, the sound-settings button and the main menu on the right. It starts and stops takes,
    drops markers into a WAV take, stops a take when the recordings drive runs low or the page changes,
    and sends menu requests on the main component's signal. Message thread. */
class Top : public juce::Component,
            public juce::Button::Listener,
            public juce::MultiTimer
{
public:
    using MenuSignal = sigslot::signal_base<sigslot::detail::null_mutex, MainMenuOption>;

    class ModeSelector;
    class MixSelector;
    class NewMicrophonesIcon;
    class NewMicrophonesPopover;

    /** Bytes free where takes are written; the default asks the file system about the recorder's folder. */
    using FreeSpaceSource = std::function<juce::int64()>;

    /** A take needs more than this many free bytes. */
    static constexpr juce::int64 minimumFreeBytes = 52428800;

    /** Everything referred to must outlive the bar. */
    Top (Mixer& mixer, MultiTrackRecorder& recorder, HidDevices& hidDevices, GenericFirmwareUpdater& firmwareUpdater,
         MixoraSession& session, MixoraKeyListener& keyListener, MenuSignal& mainMenuSelected, LocalProperty<UIMode>& uiMode,
         LocalProperty<MixTypeMixora>& selectedMix, LocalProperty<bool>& assignmentWindowShown, LocalProperty<bool>& windowIsActive);
    ~Top() override;

    /** Replaces where the free space is read (the main component names the product folder's volume)
        and checks it at once. */
    void setFreeSpaceSource (FreeSpaceSource source);

    /** Enables the record button by the free space and the page, stopping a take when space is short. */
    void updateRecordAvailability();

    void buttonClicked (juce::Button* button) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback (int timerId) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    enum TimerIds
    {
        levelsTimer = 0,        // 50 ms: the time label and the meter
        availabilityTimer = 1   // 500 ms: the free space
    };

    // Children, for the main component and the tests.
    juce::DrawableButton& getRecordButton() noexcept { return *recordButton; }
    juce::Label& getTimeLabel() noexcept { return *timeLabel; }
    ColouredDrawableButton& getMarkerButton() noexcept { return *markerButton; }
    MeterComponent& getMeter() noexcept { return *meter; }
    MainMenuButton& getMainMenuButton() noexcept { return *mainMenuButton; }
    ModeSelector& getModeSelector() noexcept { return *modeSelector; }
    CircledButton& getSettingsButton() noexcept { return *settingsButton; }
    MixSelector& getMixSelector() noexcept { return *mixSelector; }
    NewMicrophonesIcon& getNewMicrophonesIcon() noexcept { return *newMicrophonesIcon; }
    NewMicrophonesPopover& getNewMicrophonesPopover() noexcept { return *newMicrophonesPopover; }

private:
    void onRecordStateChanged (MultiTrackRecorder::RecordState state);
    void onUIModeChanged (UIMode mode);
    void onAssignmentWindowShown (bool shown);
    /** The halt step for an active take, then stop (stop alone for any other state but idle). */
    void stopTake (bool evenWhenIdle);

    Mixer& mixer;
    MultiTrackRecorder& recorder;
    HidDevices& hidDevices;
    [[maybe_unused]] GenericFirmwareUpdater& firmwareUpdater;   // kept for the callers; the bar does not update firmware
    MixoraSession& session;
    MenuSignal& mainMenuSelected;
    LocalProperty<UIMode>& uiMode;
    LocalProperty<bool>& assignmentWindowShown;
    LocalProperty<bool>& windowIsActive;
    FreeSpaceSource freeSpace;

    std::unique_ptr<ColouredDrawableButton> markerButton;
    std::unique_ptr<juce::Label> timeLabel;
    std::unique_ptr<MeterComponent> meter;
    std::unique_ptr<juce::DrawableButton> recordButton;
    std::unique_ptr<MainMenuButton> mainMenuButton;
    std::unique_ptr<ModeSelector> modeSelector;
    std::unique_ptr<CircledButton> settingsButton;
    std::unique_ptr<MixSelector> mixSelector;
    std::unique_ptr<NewMicrophonesIcon> newMicrophonesIcon;
    std::unique_ptr<NewMicrophonesPopover> newMicrophonesPopover;

    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (Top)
};
