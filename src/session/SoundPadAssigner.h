#pragma once

#include "AudioExporter.h"
#include "MixoraSmartPads.h"

#include <devices/BaseSessionInfo.h>
#include <sigslot/signal.hpp>
#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

/** Puts a sound file on a pad and takes it out again, in the background. Assigning copies the file
    into the pad's own folder under the sounds folder (local pads) or into the console's transfer
    folder (console pads), converting it to a 48 kHz 24-bit WAV first when the console cannot play it,
    and then asks the console to remount its pad storage and waits until it has. Exporting copies a
    pad's sound into a folder the user chose. The pad views, the main window and the built-in sounds
    feeder start the jobs; one job runs at a time.

    Threads: the public calls, the observables, the signals and the end of every job on the message
    thread; the job's steps and the converter on the time-slice thread handed in. The worker shares
    only the atomics below with the message thread and posts every other change back; the job's
    paths, streams and flags are set before it is registered and cleared after it has left the
    thread. */
class SoundPadAssigner : private juce::TimeSliceClient
{
public:
    enum class State : int
    {
        idle = 0,
        assignPreparing = 1,
        exportPreparing = 2,
        copying = 3,
        converting = 4,
        waitingForConsole = 5,
        cancelling = 6,
        failed = 7,
        finished = 8
    };

    enum class ErrorType : int { none = 0, fileError = 1, notEnoughSpace = 2 };

    using UID = BaseSessionInfo::UID;

    /** Where the console of that uid keeps its pad files, as the program reaches them; a default
        File while the console's storage is not reachable. */
    using ConsoleTransferFolder = std::function<juce::File (const UID& console)>;

    /** Local pad files go below soundsFolder; thread runs the jobs (started here when it is not
        yet running, stopped by the owner after this object is gone). pads, formats and thread
        must outlive the assigner. */
    SoundPadAssigner (MixoraSmartPads& pads, juce::AudioFormatManager& formats, const juce::File& soundsFolder,
                      juce::TimeSliceThread& thread, ConsoleTransferFolder consoleTransferFolder);
    ~SoundPadAssigner() override;

    /** Copies or converts the file at path onto `targetPad`. */
    void assignFile (const juce::String& path);

    /** Copies `targetPad`'s sound into folder under the first free name there. */
    void exportPadSound (const juce::String& folder);

    /** Puts size bytes at data (not copied: they must live until the job ends) on `targetPad`
        under name, in place of everything in the pad's local folder. False when no job started. */
    bool fromMemory (const void* data, size_t size, const juce::String& name);

    /** Stops the running job; its partial file is deleted and `finished` carries cancelling. */
    void cancel();

    /** True from the start of a job until its end step has run. */
    bool isRunning() const noexcept { return running; }

    /** The pad the running job started on, -1 while none runs. The job's file goes there whatever
        `targetPad` says by the time it ends. */
    int getJobPad() const noexcept { return jobPad; }

    /** folder/<pad + 1>/name, with "Sound" or "Censor" between for a local sound or mixer-action pad. */
    static juce::File destinationFor (const juce::String& name, int padIndex, SmartPad::ModeType kind,
                                      const juce::File& folder, bool toConsole);

    /** The pad's file: `soundPath` of a sound pad, `censorPath` of a mixer-action pad, else empty. */
    static juce::String getPadFile (SmartPad& pad);

    /** Sets the pad's file as getPadFile reads it; other kinds: nothing. */
    static void setPadFile (SmartPad& pad, const juce::String& path);

    LocalProperty<int> targetPad { -1 };         // the pad the next job acts on; back to -1 when a job ends
    LocalProperty<double> progress { 0.0 };      // 0..1
    LocalProperty<ErrorType> errorType { ErrorType::none };
    sigslot::signal_st<State> started;           // assignPreparing or exportPreparing
    sigslot::signal_st<State> finished;          // cancelling, failed or finished; once for every job

    /** The bytes moved per slice of a copy. */
    static constexpr int copyBlockBytes = 81920;

private:
    int useTimeSlice() override;

    bool startJob (std::unique_ptr<juce::InputStream> stream, const juce::String& name);
    void prepareAssignment();
    void prepareExport();
    void copyNextBlock();
    void convertStep();
    void closeOutput (bool deleteDestination);

    void onConverterFinished (AudioExporter::State converterState);
    void onRemountChanged (bool remount);
    void endJob (State finalState, bool cancelled);

    /** Moves the job's state from one value to another unless the other thread moved it first. */
    bool moveState (State from, State to);
    void postRemountRequest();
    void post (std::function<void (SoundPadAssigner&)> call);

    bool targetsAPad();
    juce::File folderFor (bool console) const;
    void deletePreviousFile (int padIndex);

    MixoraSmartPads& smartPads;
    juce::AudioFormatManager& formatManager;
    juce::TimeSliceThread& thread;
    const ConsoleTransferFolder consoleFolder;
    const juce::File soundsFolder;

    // Shared with the worker.
    std::atomic<int> jobState { (int) State::idle };
    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> conversionStarted { false };
    std::atomic<bool> toConsole { false };

    // Set on the message thread before the job is registered; the worker alone uses them until the
    // job's end is posted. The converter's end sets the destination before it moves the state on.
    juce::File destinationPath;
    juce::File jobFolder;                          // the base folder of the job's pad folder
    juce::String sourcePath;
    juce::String previousPath;
    std::unique_ptr<juce::InputStream> input;
    std::unique_ptr<juce::FileOutputStream> output;
    bool exportJob = false;
    bool convert = false;
    bool destinationCreated = false;               // the job made the destination file: it may delete it
    bool jobCancelled = false;                     // worker: the job went through cancelling
    bool running = false;                          // message thread
    int jobPad = -1;                               // message thread: the running job's pad

    juce::HeapBlock<char> copyBuffer { (size_t) copyBlockBytes };
    std::unique_ptr<AudioExporter> converter;
    sigslot::scoped_connection converterConnection, remountConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SoundPadAssigner)
    juce::WeakReference<SoundPadAssigner> self;    // made on the message thread, copied by the worker

    JUCE_DECLARE_NON_COPYABLE (SoundPadAssigner)
};
