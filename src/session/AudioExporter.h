#pragma once

#include "ExportJob.h"
#include "ExportTask.h"

#include <sigslot/signal.hpp>
#include <sync/ExportPreset.h>
#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <vector>

/** Turns recordings into files for a podcast platform: WAV or MP3 at the settings' rate and depth or
    bit rate, optionally normalised to a loudness target through the export limiter, trimmed, with the
    source's broadcast metadata and cue markers carried over. Runs as a time-slice client on the
    engine's background thread; progress and the end of an export reach the message thread through
    posted calls.

    Threads: startExport, settings and the signals on the message thread; the worker on the time-slice
    thread; state and cancel are atomics. The tasks are built before the worker is registered and
    destroyed by the end notification after the worker has left them. */
class AudioExporter : private juce::TimeSliceClient
{
public:
    enum State
    {
        Idle = 0,
        Preparing = 1,
        Analysing = 2,
        Processing = 3,
        Copying = 4,
        WritingMarkers = 5,
        Cancelling = 6,
        Finished = 7,
        Failed = 8
    };

    /** The export format. */
    struct ExportSettings
    {
        juce::String extension;       // ".wav" or ".mp3"
        double sampleRate = 0.0;      // Hz
        int mp3Bitrate = 0;           // kbit/s; 0 for WAV
        int bitDepth = 24;            // bits for WAV
        int loudnessTarget = 0;       // integrated LUFS; 0 = none

        bool operator== (const ExportSettings&) const = default;

        static ExportSettings fromPreset (const ExportPreset& preset);
    };

    AudioExporter (juce::TimeSliceThread& thread, juce::AudioFormatManager& formats);
    ~AudioExporter() override;

    /** Builds one task per job and starts; false (nothing changes) while an export runs. */
    bool startExport (const std::vector<ExportJob>& jobs);

    /** The writer's quality option for the settings: 1, 2, 3 for MP3 at 192, 256, 320 kbit/s, else 0. */
    static int mp3QualityIndex (const ExportSettings& s);

    State getState() const noexcept { return (State) state.load(); }
    /** Between startExport and the end notification. Message thread. */
    bool isRunning() const noexcept { return running; }
    /** The output files of the running or last export. Message thread. */
    const juce::StringArray& getOutputPaths() const noexcept { return outputPaths; }

    LocalProperty<ExportSettings> settings;
    LocalProperty<double> progress { 0.0 };
    sigslot::signal_st<State> exportStarted;
    sigslot::signal_st<State> exportFinished;   // Cancelling for a cancelled export

    /** Set from any thread to stop the export: its files are deleted. */
    std::atomic<bool> cancel { false };

    static constexpr int blockSamples = 32768;

private:
    int useTimeSlice() override;

    void prepare();
    void analyse();
    void process (bool copying);
    void writeMarkers();
    void cancelTasks();
    /** A step failed (a source that does not open or read, an output that cannot be written): every
        output closed and removed, the export Failed. */
    void failWrites();

    void postProgress (std::uint64_t samples);
    void postEnd (State finalState, bool cancelled);
    void endExport (State finalState, bool cancelled);

    juce::TimeSliceThread& thread;
    juce::AudioFormatManager& formatManager;

    std::atomic<int> state { Idle };
    std::uint64_t totalWork = 0;
    std::vector<std::unique_ptr<ExportTask>> tasks;
    juce::AudioBuffer<float> work { 2, blockSamples };
    juce::HeapBlock<float> scratch { 2 * blockSamples, true };
    juce::AudioBuffer<float> silence { 2, Limiter::lookAhead };
    std::size_t currentTask = 0;
    bool running = false;
    juce::StringArray outputPaths;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioExporter)
    juce::WeakReference<AudioExporter> self;   // made on the message thread, copied by the worker
};
