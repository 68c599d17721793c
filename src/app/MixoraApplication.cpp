/*
 * Runs the application's life from start to quit, and again in place on a restart. initialise
 * makes each object from ones already made: the settings feed the quit handler, the look-and-feel
 * and the engine, and the engine feeds the main window. shutdown releases them so that users go
 * before what they point to. Tray clicks, second launches and the close button meet in the quit
 * handler, whose signals lead to hideToTray, showWindow or quit. The instance lock, updater,
 * firmware data, HID system and quit signals stay through shutdown, so a restart replaces or
 * reuses them.
 */
#include "MixoraApplication.h"

#include <app/settings/ApplicationSettings.h>
#include "InstanceLocks.h"
#include <app/shell/InputSources.h>
#include <app/shell/InterfaceFonts.h>
#include <app/shell/Localisation.h>
#include "MainWindow.h"
#include <app/shell/QuitHandler.h>
#include "StartupDeviceTable.h"
#include "TrayIcon.h"

#include <engine/backend/MixoraEngine.h>
#include <firmware/CoheraAppUpdater.h>
#include <firmware/catalogue/DeviceCatalogue.h>
#include <firmware/catalogue/EmbeddedFirmware.h>
#include <firmware/catalogue/FirmwareDataOTA.h>
#include <firmware/catalogue/ManifestDownload.h>
#include <platform/hid/LinuxHidSystem.h>
#include <platform/instance/InstanceHandover.h>
#include <platform/power/SleepWatcher.h>
#include <platform/signals/QuitSignals.h>
#include <sync/StringConstants.h>
#include <ui/main/MainComponent.h>
#include <ui/widgets/TalmirLookAndFeel.h>

#include <ProgramFirmwareImages.h>

namespace
{
// The three hooks live in function-local statics, made at first use, so the static setters can
// fill them before an application object exists.
std::function<void (const juce::String&)>& lifecycleTrace()
{
    static std::function<void (const juce::String&)> t;
    return t;
}

std::function<void (MixoraApplication&)>& startedHook()
{
    static std::function<void (MixoraApplication&)> h;
    return h;
}

std::function<std::unique_ptr<platform::hid::HidSystem>()>& hidSystemFactory()
{
    static std::function<std::unique_ptr<platform::hid::HidSystem>()> f;
    return f;
}
} // namespace

MixoraApplication::MixoraApplication() = default;

MixoraApplication::~MixoraApplication()
{
    // These three call back into this object, so they go before the members their callbacks use.
    quitSignals = nullptr;
    sleepWatcher = nullptr;
    instanceHandover = nullptr;
    // The rest goes in reverse declaration order: engine first, the firmware data service last.
}

void MixoraApplication::setLifecycleTrace (std::function<void (const juce::String&)> t)
{
    lifecycleTrace() = std::move (t);
}

void MixoraApplication::setStartedHook (std::function<void (MixoraApplication&)> hook)
{
    startedHook() = std::move (hook);
}

void MixoraApplication::setHidSystemFactory (std::function<std::unique_ptr<platform::hid::HidSystem>()> factory)
{
    hidSystemFactory() = std::move (factory);
}

void MixoraApplication::trace (const juce::String& step) const
{
    if (lifecycleTrace())
        lifecycleTrace() (step);
}

const juce::String MixoraApplication::getApplicationName()
{
    return Consts::programName;
}

const juce::String MixoraApplication::getApplicationVersion()
{
    return TalmirAppUpdater::runningVersion;
}

// Only starts the box and returns, so the caller must return too. Members that initialise has not
// reached stay null, and shutdown copes with that.
void MixoraApplication::failStartUp (const juce::String& message)
{
    trace ("start-up stopped: " + message);

    // The program quits once the box is dismissed, so the user can read it first.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle ("Error")
                                      .withMessage (message)
                                      .withButton (TRANS ("OK")),
                                  [] (int) { juce::JUCEApplicationBase::quit(); });
}

void MixoraApplication::initialise (const juce::String&)
{
    // A logout, a closed terminal or Ctrl+C ends the program as its Quit does: the session and pads
    // saved, the default devices given back. Installed first, so no signal finds the default action.
    if (quitSignals == nullptr)
        quitSignals = std::make_unique<platform::signals::QuitSignals> ([this] (int signalNumber) {
            trace ("quit signal " + juce::String (signalNumber));
            // The handler is null until its step of start-up and again after shutdown; the
            // framework is then told to quit directly.
            if (quitHandler != nullptr)
                quitHandler->quitRequested();
            else
                quit();
        });

    trace ("initialise: instance lock");
    // On a restart the assignment destroys the lock of the last run before enter takes the new
    // one. Entering the new lock first would meet this process's own hold.
    instanceLock = makeAppInstanceLock (AppKind::cohera);
    instanceLock->enter (-1);

    trace ("initialise: siblings");
    if (const auto sibling = findRunningSibling())
    {
        failStartUp (getAppDisplayName (*sibling) + " is running, please close it before running " + getAppDisplayName (AppKind::cohera) + ".");
        return;
    }

    trace ("initialise: fonts");
    if (! areRequiredFontsInstalled())
    {
        failStartUp ("Missing fonts, please reinstall " + getApplicationName());
        return;
    }

    trace ("initialise: settings");
    settings = std::make_unique<ApplicationSettings>();

    trace ("initialise: quit handler");
    // Keeps a pointer into the settings, so it is made after them and must be released before
    // them.
    quitHandler = std::make_unique<QuitHandler> (&settings->closeAction);

    trace ("initialise: localisation");
    setUILanguage (settings->language.get());
    loadLocalisation (settings->language.get());

    trace ("initialise: look-and-feel");
    {
        // alert boxes are drawn by the look-and-feel, not by the window system
        auto talmir = std::make_unique<TalmirLookAndFeel> (settings->language);
        talmir->setUsingNativeAlertWindows (false);
        lookAndFeel = std::move (talmir);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    trace ("initialise: manifests");
    // Index 0 goes to both the updater and the firmware data; 1 and 2 go only to the firmware
    // data, in this order.
    const juce::String manifests[] = { downloadManifest (Consts::devicesManifestPath),
                                       downloadManifest (Consts::dravelQueltManifestPath),
                                       downloadManifest (Consts::dravelAmbrinManifestPath) };

    trace ("initialise: application updater");
    appUpdater = std::make_unique<CoheraAppUpdater> (manifests[0]);

    trace ("initialise: firmware data");
    // The program's own built-in images (none unless the build was given a folder of them).
    useEmbeddedFirmwareImages ({ ProgramFirmwareImages::namedResourceList, ProgramFirmwareImages::originalFilenames,
                                 ProgramFirmwareImages::namedResourceListSize, &ProgramFirmwareImages::getNamedResource });
    const bool online = settings->dontCheckManifest.get() ? false : appUpdater->isUpToDate();
    firmwareData = std::make_unique<FirmwareDataOTA> (online, manifests[0], manifests[1], manifests[2], false, false);

    trace ("initialise: supported devices");
    // Each product's latest version comes from firmwareData, so this has to follow its
    // construction.
    mergeSupportedDevices (buildStartupDeviceTable ([this] (std::uint16_t productId) { return firmwareData->getLatestVersion (productId); }));

    trace ("initialise: engine");
    // shutdown keeps hidSystem, so after a restart the new engine gets the same one and the
    // factory is not asked again. A factory that returns null falls back to the Linux system.
    if (hidSystem == nullptr && hidSystemFactory())
        hidSystem = hidSystemFactory()();
    if (hidSystem == nullptr)
        hidSystem = std::make_unique<platform::hid::LinuxHidSystem>();
    engine = std::make_unique<MixoraEngine> (*hidSystem, *settings, isSuspended, appUpdater.get(), firmwareData.get());
    {
        auto& registry = engine->getHidDevices();
        // Both functions hold a reference to this engine's registry and are given to the same
        // engine, so neither may be kept beyond it.
        engine->setSourceLists ([&registry] { return InputSources::listAvailableSources (registry, false); },
                                [&registry] (const ChannelUID& source, std::uint16_t productId) {
                                    return InputSources::getSourceDisplayName (registry, source, productId);
                                });
    }

    trace ("initialise: tray icon");
    trayIcon = std::make_unique<TrayIcon> (getApplicationName(), quitHandler.get());

    trace ("initialise: main window");
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), engine.get(), settings.get(), quitHandler.get(), &restartRequested);

    // A manifest version equal to a default FirmwareVersion gives no prompt, whatever
    // updateAvailable says. The prompt belongs to the main component, so this waits for the
    // window.
    if (appUpdater->getManifestVersion() != FirmwareVersion {} && appUpdater->updateAvailable)
    {
        trace ("initialise: update notice");
        mainWindow->getMainComponent()->showUpdatePrompt();
        engine->getFirmwareWatcher().suppressed = true;
    }

    trace ("initialise: connections");
    // The quit handler and the settings are new on each initialise, so a restart does not leave a
    // second set of connections.
    quitHandler->quitRequested.connect ([] { juce::JUCEApplicationBase::quit(); });
    quitHandler->hideToTrayRequested.connect ([this] { hideToTray(); });
    quitHandler->showWindowRequested.connect ([this] { showWindow(); });

    trace ("initialise: tooltips");
    settings->tooltips.changed.connect ([this] (bool on) { setTooltipsEnabled (on); });
    setTooltipsEnabled (settings->tooltips.get());

    // Made late, so that a second launch or a sleep notice finds the window and engine in place;
    // shutdown drops both first for the same reason.
    instanceHandover = std::make_unique<platform::instance::InstanceHandover> (getApplicationName(), [this] { anotherInstanceStarted ({}); });
    sleepWatcher = std::make_unique<platform::power::SleepWatcher> ([this] (bool goingToSleep) {
        if (goingToSleep)
            suspended();
        else
            resumed();
    });

    trace ("initialise: done");

    // Runs again after a restart, but not when start-up stopped early.
    if (startedHook())
        startedHook() (*this);
}

void MixoraApplication::hideToTray()
{
    if (mainWindow == nullptr)
        return;

    // Minimising acts on the native window, which removeFromDesktop deletes, so it has to come
    // first.
    mainWindow->setMinimised (true);

    // With no icon on screen (no notification-area item, no X tray icon docked) nothing could bring
    // a window back from off the desktop: it stays minimised.
    if (trayIcon != nullptr && trayIcon->canBringWindowBack())
    {
        trace ("hide: to the tray");
        mainWindow->removeFromDesktop();
    }
    else
    {
        trace ("hide: minimised, no tray host");
    }
}

void MixoraApplication::showWindow()
{
    if (mainWindow == nullptr)
        return;

    trace ("show window");
    // hideToTray may have removed the native window, which must be back before it can be restored
    // and raised.
    if (! mainWindow->isOnDesktop())
        mainWindow->addToDesktop();

    mainWindow->setMinimised (false);
    mainWindow->toFront (true);
}

void MixoraApplication::shutdown()
{
    sleepWatcher = nullptr;
    instanceHandover = nullptr;

    trace ("shutdown: tray icon");
    trayIcon = nullptr;
    trace ("shutdown: main window");
    // Goes before the engine, settings and quit handler it points to; its destructor still writes
    // windowState into the settings.
    mainWindow = nullptr;
    trace ("shutdown: engine");
    engine = nullptr;
    trace ("shutdown: tooltip window");
    tooltipWindow = nullptr;
    trace ("shutdown: look-and-feel");
    // Nothing may keep using the look-and-feel once it is gone.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel = nullptr;
    trace ("shutdown: quit handler");
    quitHandler = nullptr;
    trace ("shutdown: settings");
    settings = nullptr;
    trace ("shutdown: translations");
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

// Takes the same route as a left click on the tray icon: the quit handler's signal leads to
// showWindow.
void MixoraApplication::anotherInstanceStarted (const juce::String&)
{
    if (quitHandler != nullptr)
        quitHandler->showWindowRequested();
}

void MixoraApplication::systemRequestedQuit()
{
    quit();
}

void MixoraApplication::restart()
{
    trace ("restart");
    auto& desktop = juce::Desktop::getInstance();
    // Counts down, so 3 windows are visited as 2, 1, 0; the null check covers a list that has
    // shrunk meanwhile.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i))
            c->setVisible (false);

    juce::PopupMenu::dismissAllActiveMenus();
    shutdown();
    juce::Typeface::clearTypefaceCache();
    // shutdown clears the default only if it is this object's own lookAndFeel; here it is cleared
    // whichever one is set.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    initialise ({});
}

void MixoraApplication::setTooltipsEnabled (bool on)
{
    // Deleting first means that two calls in a row with true still leave one window.
    tooltipWindow = nullptr;

    if (on)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 500);
        tooltipWindow->setOpaque (false);
    }
}
