#pragma once

#include <sync/Property_Base.h>

#include <juce_data_structures/juce_data_structures.h>

/** The program's persistent configuration. Every property is read from the per-user settings file when
    this is built and written back whenever it changes; the file saves itself 3 s after the last change
    and when this is destroyed. Everybody else reads the properties and listens to their `changed`
    signals; nobody else touches the file. The file is "TALMIR COHERA.settings" in the "TALMIR" folder of
    the user's configuration directory ($XDG_CONFIG_HOME, else ~/.config). Message thread only: the
    properties carry no lock. */
class ApplicationSettings : public juce::ApplicationProperties
{
public:
    /** What the main window's close button does. */
    enum class CloseActionType : int
    {
        ask = 0,        // show the quit prompt
        quit = 1,
        minimise = 2    // keep running in the tray
    };

    /** The audio block size: 240 frames (ultra-low) or 480 frames (low). */
    enum class LatencyType : int
    {
        ultraLow = 0,
        low = 1
    };

    enum class RecordingType : int
    {
        stereo = 0,     // the stereo mix only
        multiTrack = 1  // one track per channel
    };

    /** The file format of recordings. */
    enum class CompressionType : int
    {
        wav = 0,
        mp3 = 1
    };

    ApplicationSettings();
    ~ApplicationSettings() = default;

    // Loaded from the file at construction; saved again on every change unless noted.
    LocalProperty<juce::String> outputDevice;       // name of the chosen audio output device
    LocalProperty<RecordingType> recording { RecordingType::stereo };
    LocalProperty<CompressionType> compression { CompressionType::wav };  // memory only: WAV on every run
    LocalProperty<LatencyType> latency { LatencyType::low };
    LocalProperty<juce::String> language { "en" };  // interface language code; always "en", never stored
    LocalProperty<CloseActionType> closeAction { CloseActionType::ask };
    LocalProperty<bool> tooltips { true };          // tooltip window on or off
    LocalProperty<juce::String> windowState;        // main window content bounds: "x y width height"
    LocalProperty<bool> dontCheckManifest { false };  // keeps firmware data offline
    LocalProperty<juce::String> localContentsPath;  // folder for recordings; empty: the default folder
    LocalProperty<bool> takeOverDefaultDevices { true };  // the virtual endpoints become the default devices while running

    // The savers, each connected to its property's `changed`: they set the key in the file, which
    // saves itself later.
    void saveOutputDevice (const juce::String& value);
    void saveRecording (const RecordingType& value);
    void saveLatency (const LatencyType& value);
    void saveCloseAction (const CloseActionType& value);
    void saveTooltips (const bool& value);
    void saveWindowState (const juce::String& value);
    void saveDontCheckManifest (const bool& value);
    void saveLocalContentsPath (const juce::String& value);
    void saveTakeOverDefaultDevices (const bool& value);

    JUCE_DECLARE_NON_COPYABLE (ApplicationSettings)
};
