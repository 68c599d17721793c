/*
 * Loads the user's settings from an XML properties file into observable properties and writes
 * later changes back. For the stored settings, the constructor sets the property first and
 * connects its save slot afterwards, so loading does not trigger a save. From then on a change
 * runs its slot, which puts the value under the same key in the properties file held in memory.
 * That file reaches the disk after a delay, so one write can cover several changes.
 */
#include "ApplicationSettings.h"

#include <sync/StringConstants.h>

namespace
{
const juce::String settingsFolderName ("TALMIR");
const juce::String settingsSuffix (".settings");

// Linux keeps per-user settings in the XDG configuration directory; a relative XDG_CONFIG_HOME is
// invalid and ignored.
juce::File getUserConfigDirectory()
{
    // An unset variable gives an empty string, which is not an absolute path, so it takes the
    // fallback below.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    // juce::File expands the leading tilde to the user's home directory.
    return juce::File ("~/.config");
}

juce::PropertiesFile::Options makeStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = Consts::programName;
    // An absolute folder replaces the framework's default of a folder in the home directory.
    options.folderName = getUserConfigDirectory().getChildFile (settingsFolderName).getFullPathName();
    options.filenameSuffix = settingsSuffix;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    // The delay restarts with each changed value, so a burst of changes, such as window moves,
    // ends in one write three seconds after the last.
    options.millisecondsBeforeSaving = 3000;
    options.osxLibrarySubFolder = {};
    // Without a process lock, nothing here keeps two processes from overwriting each other's file;
    // runMixoraApplication lets one instance per user run.
    options.processLock = nullptr;
    return options;
}

// A missing key keeps the current value, while text that is not a number reads as 0. The number is
// cast without a range check, so it may match no enumerator.
template <typename Enum>
Enum loadEnum (juce::PropertiesFile& file, const juce::String& key, Enum current)
{
    return static_cast<Enum> (file.getIntValue (key, static_cast<int> (current)));
}
} // namespace

ApplicationSettings::ApplicationSettings()
{
    // This must come before getUserSettings, which opens the file with these options.
    setStorageParameters (makeStorageOptions());
    auto& file = *getUserSettings();

    // The property's own value serves as the default, so a missing key leaves it unchanged.
    outputDevice.set (file.getValue (Consts::outputDeviceKey, outputDevice.get()));
    outputDevice.changed.connect (&ApplicationSettings::saveOutputDevice, this);

    recording.set (loadEnum (file, Consts::recordingKey, recording.get()));
    recording.changed.connect (&ApplicationSettings::saveRecording, this);

    latency.set (loadEnum (file, Consts::latencyKey, latency.get()));
    latency.changed.connect (&ApplicationSettings::saveLatency, this);

    // Other stored numbers are taken as they are, but a close action outside the known three would
    // leave the close button doing nothing at all: such a file asks instead.
    const auto storedClose = file.getIntValue (Consts::closeActionKey, static_cast<int> (closeAction.get()));
    // The check is made on the integer, before any cast, and relies on ask and minimise being the
    // lowest and highest enumerators. With values 0 to 2, a stored 3 or -1 becomes ask.
    const bool knownClose = storedClose >= static_cast<int> (CloseActionType::ask)
                            && storedClose <= static_cast<int> (CloseActionType::minimise);
    // The slot is not connected yet, so an unknown number stays in the file until the action is
    // next changed.
    closeAction.set (knownClose ? static_cast<CloseActionType> (storedClose) : CloseActionType::ask);
    closeAction.changed.connect (&ApplicationSettings::saveCloseAction, this);

    tooltips.set (file.getBoolValue (Consts::tooltipsKey, tooltips.get()));
    tooltips.changed.connect (&ApplicationSettings::saveTooltips, this);

    windowState.set (file.getValue (Consts::windowStateKey, windowState.get()));
    windowState.changed.connect (&ApplicationSettings::saveWindowState, this);

    // Neither loaded nor saved: each start sets it to English, whatever the file holds.
    language.set ("en");

    dontCheckManifest.set (file.getBoolValue (Consts::dontCheckManifestKey, dontCheckManifest.get()));
    dontCheckManifest.changed.connect (&ApplicationSettings::saveDontCheckManifest, this);
    // Written at once, so the key is in the file after every start.
    saveDontCheckManifest (dontCheckManifest.get());

    localContentsPath.set (file.getValue (Consts::localContentsPathKey, localContentsPath.get()));
    localContentsPath.changed.connect (&ApplicationSettings::saveLocalContentsPath, this);
}

void ApplicationSettings::saveOutputDevice (const juce::String& value)
{
    // Setting a value equal to the stored one does not mark the file as changed.
    getUserSettings()->setValue (Consts::outputDeviceKey, value);
}

void ApplicationSettings::saveRecording (const RecordingType& value)
{
    // The enumerator's number is what is stored, so reordering the enum would change the meaning
    // of existing files.
    getUserSettings()->setValue (Consts::recordingKey, static_cast<int> (value));
}

void ApplicationSettings::saveLatency (const LatencyType& value)
{
    getUserSettings()->setValue (Consts::latencyKey, static_cast<int> (value));
}

void ApplicationSettings::saveCloseAction (const CloseActionType& value)
{
    getUserSettings()->setValue (Consts::closeActionKey, static_cast<int> (value));
}

void ApplicationSettings::saveTooltips (const bool& value)
{
    getUserSettings()->setValue (Consts::tooltipsKey, value);
}

void ApplicationSettings::saveWindowState (const juce::String& value)
{
    getUserSettings()->setValue (Consts::windowStateKey, value);
}

// Runs as a slot and also directly from the constructor, where no change signal would fire for an
// absent key.
void ApplicationSettings::saveDontCheckManifest (const bool& value)
{
    getUserSettings()->setValue (Consts::dontCheckManifestKey, value);
}

void ApplicationSettings::saveLocalContentsPath (const juce::String& value)
{
    getUserSettings()->setValue (Consts::localContentsPathKey, value);
}
