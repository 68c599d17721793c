#pragma once

#include "ApplicationWithLifeCycleSupport.h"

#include <functional>
#include <memory>

class ApplicationSettings;
class CoheraAppUpdater;
class FirmwareDataOTA;
class MixoraEngine;
class QuitHandler;
class TrayIcon;

namespace platform::hid { class HidSystem; }
namespace platform::instance { class InstanceHandover; class UserInstanceLock; }
namespace platform::power { class SleepWatcher; }
namespace platform::signals { class QuitSignals; }

/** The application object. initialise builds every long-lived object in a fixed order, shutdown takes
    them down in reverse, and restart does both in place. Message thread only. */
class MixoraApplication final : public ApplicationWithLifeCycleSupport
{
public:
    class MainWindow;

    MixoraApplication();
    ~MixoraApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    /** True for the framework: the one-instance-per-user rule is the program's own (see
        runMixoraApplication), since the framework's lock would be shared by every user. */
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    void restart() override;

    /** Deletes the tooltip window; when on, makes a new one. */
    void setTooltipsEnabled (bool on);

    /** Receives a line for each start-up and shutdown step, in order (the test build prints them). */
    static void setLifecycleTrace (std::function<void (const juce::String&)> trace);

    /** Runs at the end of each complete start-up (the test build uses it to reach the engine). */
    static void setStartedHook (std::function<void (MixoraApplication&)> hook);

    /** Makes the HID interfaces the engine's registry uses in place of the system's (the test build
        gives scripted devices). Set before the application starts. */
    static void setHidSystemFactory (std::function<std::unique_ptr<platform::hid::HidSystem>()> factory);

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    MixoraEngine* getEngine() const noexcept { return engine.get(); }

private:
    void trace (const juce::String& step) const;
    void failStartUp (const juce::String& message);
    void hideToTray();
    void showWindow();

    std::unique_ptr<FirmwareDataOTA> firmwareData;
    std::unique_ptr<CoheraAppUpdater> appUpdater;
    std::unique_ptr<platform::instance::UserInstanceLock> instanceLock;
    std::unique_ptr<ApplicationSettings> settings;
    std::unique_ptr<QuitHandler> quitHandler;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<TrayIcon> trayIcon;
    std::unique_ptr<platform::hid::HidSystem> hidSystem;   // the system's HID interfaces, which the engine's registry uses
    std::unique_ptr<MixoraEngine> engine;

    // Linux stand-ins for the second-launch hand-over and the suspend notices.
    std::unique_ptr<platform::instance::InstanceHandover> instanceHandover;
    std::unique_ptr<platform::power::SleepWatcher> sleepWatcher;
    // SIGTERM, SIGHUP and SIGINT quit as the tray's Quit does; kept through restarts.
    std::unique_ptr<platform::signals::QuitSignals> quitSignals;
};
