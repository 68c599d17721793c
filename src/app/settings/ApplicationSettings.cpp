#include "ApplicationSettings.h"

#include <sync/StringConstants.h>

#include <cstdint>
#include <cstring>

namespace
{
const juce::String settingsSuffix (".settings");

// Linux keeps per-user settings in the XDG configuration directory; a relative XDG_CONFIG_HOME is
// invalid and ignored.
juce::File getUserConfigDirectory()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    return juce::File ("~/.config");
}

juce::PropertiesFile::Options makeStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = Consts::programName;
    // An absolute folder replaces the framework's default of a folder in the home directory.
    options.folderName = getUserConfigDirectory().getChildFile (Consts::makerFolderName).getFullPathName();
    options.filenameSuffix = settingsSuffix;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    options.osxLibrarySubFolder = {};
    options.processLock = nullptr;
    return options;
}

// A sound settings file is a few hundred bytes of UTF-8 XML nested three deep.
constexpr juce::int64 maxSettingsFileBytes = 1 << 20;
constexpr int maxSettingsNesting = 32;

/** Strict UTF-8: no overlong forms, surrogates or code points above U+10FFFF. */
bool isUtf8 (const unsigned char* text, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        auto c = static_cast<std::uint32_t> (text[i]);

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        std::uint32_t smallest = 0;

        if ((c & 0xe0) == 0xc0)       { extra = 1; smallest = 0x80;    c &= 0x1f; }
        else if ((c & 0xf0) == 0xe0)  { extra = 2; smallest = 0x800;   c &= 0x0f; }
        else if ((c & 0xf8) == 0xf0)  { extra = 3; smallest = 0x10000; c &= 0x07; }
        else                          return false;

        if (size - i - 1 < extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto b = text[i + k];
            if ((b & 0xc0) != 0x80)
                return false;
            c = (c << 6) | (b & 0x3fu);
        }

        if (c < smallest || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

/** Whether the framework's reader can be given these bytes: its XML reader runs past the end of text
    that is not UTF-8, recurses once per nested element, and loops for ever on text that follows a
    processing instruction inside an element. The settings file holds no processing instruction but its
    declaration, before the first element. */
bool isReadableSettingsText (const juce::MemoryBlock& bytes)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size == 0)
        return true;

    if (std::memchr (text, 0, size) != nullptr || ! isUtf8 (reinterpret_cast<const unsigned char*> (text), size))
        return false;

    // The only processing instruction is the declaration at the very start. Written values never hold
    // a raw '<', so any other "<?" is damage, wherever a broken tag makes it appear to stand.
    {
        size_t start = 0;
        while (start < size && juce::CharacterFunctions::isWhitespace (text[start]))
            ++start;

        for (size_t i = start + 1; i + 1 < size; ++i)
            if (text[i] == '<' && text[i + 1] == '?')
                return false;
    }

    // Outside tags a raw '<' always starts one; inside a tag only quoted values can hide a '>'.
    int depth = 0;
    bool inTag = false;
    char quote = 0;

    for (size_t i = 0; i < size; ++i)
    {
        const char ch = text[i];

        if (inTag)
        {
            if (quote != 0)
            {
                if (ch == quote)
                    quote = 0;
            }
            else if (ch == '"' || ch == '\'')
            {
                quote = ch;
            }
            else if (ch == '<')
            {
                return false; // never within a tag
            }
            else if (ch == '>')
            {
                if (text[i - 1] == '/')
                    --depth;
                inTag = false;
            }
        }
        else if (ch == '<')
        {
            inTag = true;
            const char next = i + 1 < size ? text[i + 1] : 0;

            if (next == '/')
                --depth;
            else if (next != '?' && next != '!' && ++depth > maxSettingsNesting)
                return false;
        }
    }

    return true;
}

/** Moves a damaged settings file aside (next to it, as ".damaged"), so the settings start from their
    defaults, the next save writes a sound file, and the damaged bytes are still there to look at. */
void setAsideIfDamaged (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    juce::MemoryBlock bytes;
    const bool readable = file.getSize() <= maxSettingsFileBytes && file.loadFileAsData (bytes)
                          && isReadableSettingsText (bytes);

    if (! readable)
    {
        const auto aside = file.withFileExtension (file.getFileExtension() + ".damaged");
        // Where it cannot even be moved, reading it could still fault: it goes.
        if (! file.moveFileTo (aside))
            file.deleteFile();
    }
}

template <typename Enum>
Enum loadEnum (juce::PropertiesFile& file, const juce::String& key, Enum current)
{
    return static_cast<Enum> (file.getIntValue (key, static_cast<int> (current)));
}
} // namespace

ApplicationSettings::ApplicationSettings()
{
    const auto storage = makeStorageOptions();
    setStorageParameters (storage);
    setAsideIfDamaged (storage.getDefaultFile());
    auto& file = *getUserSettings();

    outputDevice.set (file.getValue (Consts::outputDeviceKey, outputDevice.get()));
    outputDevice.changed.connect (&ApplicationSettings::saveOutputDevice, this);

    recording.set (loadEnum (file, Consts::recordingKey, recording.get()));
    recording.changed.connect (&ApplicationSettings::saveRecording, this);

    latency.set (loadEnum (file, Consts::latencyKey, latency.get()));
    latency.changed.connect (&ApplicationSettings::saveLatency, this);

    // Other stored numbers are taken as they are, but a close action outside the known three would
    // leave the close button doing nothing at all: such a file asks instead.
    const auto storedClose = file.getIntValue (Consts::closeActionKey, static_cast<int> (closeAction.get()));
    const bool knownClose = storedClose >= static_cast<int> (CloseActionType::ask)
                            && storedClose <= static_cast<int> (CloseActionType::minimise);
    closeAction.set (knownClose ? static_cast<CloseActionType> (storedClose) : CloseActionType::ask);
    closeAction.changed.connect (&ApplicationSettings::saveCloseAction, this);

    tooltips.set (file.getBoolValue (Consts::tooltipsKey, tooltips.get()));
    tooltips.changed.connect (&ApplicationSettings::saveTooltips, this);

    windowState.set (file.getValue (Consts::windowStateKey, windowState.get()));
    windowState.changed.connect (&ApplicationSettings::saveWindowState, this);

    language.set ("en");

    dontCheckManifest.set (file.getBoolValue (Consts::dontCheckManifestKey, dontCheckManifest.get()));
    dontCheckManifest.changed.connect (&ApplicationSettings::saveDontCheckManifest, this);
    // Written at once, so the key is in the file after every start.
    saveDontCheckManifest (dontCheckManifest.get());

    localContentsPath.set (file.getValue (Consts::localContentsPathKey, localContentsPath.get()));
    localContentsPath.changed.connect (&ApplicationSettings::saveLocalContentsPath, this);

    takeOverDefaultDevices.set (file.getBoolValue (Consts::takeOverDefaultDevicesKey, takeOverDefaultDevices.get()));
    takeOverDefaultDevices.changed.connect (&ApplicationSettings::saveTakeOverDefaultDevices, this);
}

void ApplicationSettings::saveOutputDevice (const juce::String& value)
{
    getUserSettings()->setValue (Consts::outputDeviceKey, value);
}

void ApplicationSettings::saveRecording (const RecordingType& value)
{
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

void ApplicationSettings::saveDontCheckManifest (const bool& value)
{
    getUserSettings()->setValue (Consts::dontCheckManifestKey, value);
}

void ApplicationSettings::saveLocalContentsPath (const juce::String& value)
{
    getUserSettings()->setValue (Consts::localContentsPathKey, value);
}

void ApplicationSettings::saveTakeOverDefaultDevices (const bool& value)
{
    getUserSettings()->setValue (Consts::takeOverDefaultDevicesKey, value);
}
