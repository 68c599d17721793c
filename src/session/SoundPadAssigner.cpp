#include "SoundPadAssigner.h"

#include "PadFolders.h"

#include <juce_events/juce_events.h>

#include <utility>

namespace
{
using State = SoundPadAssigner::State;

constexpr int sliceWaitMs = 1;
constexpr int outputBufferBytes = 16384;

/** folder/base + extension, or when that exists the first free "base (n)" + extension from n = 2. */
juce::File firstFreeName (const juce::File& folder, const juce::String& base, const juce::String& extension)
{
    auto file = folder.getChildFile (base + extension);

    for (int n = 2; file.exists(); ++n)
        file = folder.getChildFile (base + " (" + juce::String (n) + ")" + extension);

    return file;
}

bool isUsableFolder (const juce::File& folder)
{
    return folder != juce::File() && juce::File::isAbsolutePath (folder.getFullPathName());
}
} // namespace

SoundPadAssigner::SoundPadAssigner (MixoraSmartPads& pads, juce::AudioFormatManager& formats, const juce::File& folder,
                                    juce::TimeSliceThread& t, ConsoleTransferFolder transferFolder)
    : smartPads (pads),
      formatManager (formats),
      thread (t),
      consoleFolder (std::move (transferFolder)),
      soundsFolder (folder),
      self (this)
{
    converter = std::make_unique<AudioExporter> (thread, formatManager);

    AudioExporter::ExportSettings wav;
    wav.extension = ".wav";
    wav.sampleRate = 48000.0;
    wav.bitDepth = 24;
    wav.loudnessTarget = 0;
    converter->settings.set (wav);

    converterConnection = converter->exportFinished.connect ([this] (AudioExporter::State s) { onConverterFinished (s); });
    remountConnection = smartPads.remountPadStorage.changed.connect ([this] (bool remount) { onRemountChanged (remount); });

    if (! thread.isThreadRunning())
        thread.startThread();
}

SoundPadAssigner::~SoundPadAssigner()
{
    // The worker is off the thread before anything it uses goes; posted calls find no target.
    thread.removeTimeSliceClient (this);
    masterReference.clear();
    converterConnection.disconnect();
    converter.reset();

    // A job cut off here never reaches its end step, so no pad points at what it wrote: a destination
    // left behind would stop the same assignment for good ("a file already there"). An export that
    // was complete stays; the user asked for it.
    const bool exportComplete = exportJob && jobState.load() == (int) State::finished && ! jobCancelled;
    output.reset();
    input.reset();

    // A destination is the job's own from its start (a job never starts over an existing file), the
    // converter's output included.
    if (running && ! exportComplete && (destinationCreated || conversionStarted.load()) && destinationPath.existsAsFile())
        destinationPath.deleteFile();
}

juce::File SoundPadAssigner::destinationFor (const juce::String& name, int padIndex, SmartPad::ModeType kind,
                                             const juce::File& folder, bool console)
{
    auto padFolder = folder.getChildFile (juce::String (padIndex + 1));

    if (! console)
    {
        if (kind == SmartPad::ModeType::sound)
            padFolder = padFolder.getChildFile ("Sound");
        else if (kind == SmartPad::ModeType::mixerAction)
            padFolder = padFolder.getChildFile ("Censor");
    }

    return padFolder.getChildFile (name);
}

juce::String SoundPadAssigner::getPadFile (SmartPad& pad)
{
    switch (pad.mode.get())
    {
        case SmartPad::ModeType::sound:       return pad.soundPath.get();
        case SmartPad::ModeType::mixerAction: return pad.censorPath.get();
        case SmartPad::ModeType::none:
        case SmartPad::ModeType::voiceEffect:
        case SmartPad::ModeType::midi:
        case SmartPad::ModeType::phoneBookDial:
        default:                              return {};
    }
}

void SoundPadAssigner::setPadFile (SmartPad& pad, const juce::String& path)
{
    if (pad.mode.get() == SmartPad::ModeType::sound)
        pad.soundPath.set (path);
    else if (pad.mode.get() == SmartPad::ModeType::mixerAction)
        pad.censorPath.set (path);
}

juce::File SoundPadAssigner::folderFor (bool console) const
{
    if (! console)
        return soundsFolder;

    return consoleFolder != nullptr ? consoleFolder (smartPads.sessionUid.get()) : juce::File();
}

bool SoundPadAssigner::targetsAPad()
{
    // An index beyond the pads in use gives the model's shared default pad, which no job may change.
    const int index = targetPad.get();
    return index >= 0 && smartPads.getPad (index).getIndex() == index;
}

void SoundPadAssigner::assignFile (const juce::String& path)
{
    if (running || targetPad.get() < 0)
        return;

    if (! targetsAPad())
    {
        targetPad.set (-1);
        return;
    }

    const bool console = smartPads.sessionUid.get() != UID::invalid();
    const auto folder = folderFor (console);
    auto& pad = smartPads.getPad (targetPad.get());
    const juce::File source (path);

    if (! isUsableFolder (folder) || ! juce::File::isAbsolutePath (path))
    {
        targetPad.set (-1);
        return;
    }

    const auto name = source.getFileName();

    // A file already in its place only needs the pad to point at it.
    if (destinationFor (name, targetPad.get(), pad.mode.get(), folder, console).getFullPathName() == path)
    {
        setPadFile (pad, path);
        targetPad.set (-1);
        return;
    }

    bool readable = false, playable = true;

    if (std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (source)); reader != nullptr)
    {
        readable = reader->sampleRate != 0.0 && reader->lengthInSamples != 0;
        const auto format = reader->getFormatName();

        if (console)
            playable = format == "WAV file" || (format == "MP3 file" && reader->sampleRate >= 44100.0);
    }

    auto stream = std::make_unique<juce::FileInputStream> (source);

    if (! stream->openedOk())
    {
        targetPad.set (-1);
        return;
    }

    toConsole = console;
    exportJob = false;
    convert = readable && ! playable;
    sourcePath = path;
    jobFolder = folder;

    // A converted file keeps the base name and takes the WAV extension; nothing is written under the
    // source's own name.
    const auto baseName = name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    startJob (std::move (stream), convert ? baseName + ".wav" : name);
}

void SoundPadAssigner::exportPadSound (const juce::String& folder)
{
    if (running || targetPad.get() < 0)
        return;

    if (! targetsAPad())
    {
        targetPad.set (-1);
        return;
    }

    auto& pad = smartPads.getPad (targetPad.get());
    const juce::File source (pad.soundPath.get());
    const juce::File into (folder);

    auto stream = pad.soundPath.get().isNotEmpty() && juce::File::isAbsolutePath (pad.soundPath.get())
                      ? std::make_unique<juce::FileInputStream> (source)
                      : nullptr;

    if (stream == nullptr || ! stream->openedOk() || ! isUsableFolder (into))
    {
        targetPad.set (-1);
        return;
    }

    toConsole = smartPads.sessionUid.get() != UID::invalid();
    exportJob = true;
    convert = false;
    sourcePath = source.getFullPathName();
    destinationPath = firstFreeName (into, source.getFileNameWithoutExtension(), source.getFileExtension());
    destinationCreated = false;
    input = std::move (stream);

    progress.set (0.0);
    errorType.set (ErrorType::none);
    cancelRequested = false;
    conversionStarted = false;
    running = true;
    jobPad = targetPad.get();
    jobState = (int) State::exportPreparing;
    thread.addTimeSliceClient (this);
    started (State::exportPreparing);
}

bool SoundPadAssigner::fromMemory (const void* data, size_t size, const juce::String& name)
{
    if (running || ! targetsAPad() || ! isUsableFolder (soundsFolder))
        return false;

    // Whatever the pad held locally makes way for the new sound.
    soundsFolder.getChildFile (juce::String (targetPad.get() + 1)).deleteRecursively (false);
    smartPads.getPad (targetPad.get()).mode.set (SmartPad::ModeType::sound);

    toConsole = false;
    exportJob = false;
    convert = false;
    sourcePath = {};
    jobFolder = soundsFolder;

    return startJob (std::make_unique<juce::MemoryInputStream> (data, size, false), name);
}

bool SoundPadAssigner::startJob (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    const int padIndex = targetPad.get();

    if (! targetsAPad() || running || jobState.load() != (int) State::idle)
        return false;

    auto& pad = smartPads.getPad (padIndex);

    if (pad.mode.get() == SmartPad::ModeType::none)
        pad.mode.set (SmartPad::ModeType::sound);

    const auto destination = destinationFor (name, padIndex, pad.mode.get(), jobFolder, toConsole.load());

    // Never over a file that is there already, whoever put it there.
    if (destination.exists())
    {
        targetPad.set (-1);
        return false;
    }

    destinationPath = destination;
    destinationCreated = false;
    input = std::move (stream);
    previousPath = getPadFile (pad);

    progress.set (0.0);
    errorType.set (ErrorType::none);
    cancelRequested = false;
    conversionStarted = false;
    running = true;
    jobPad = padIndex;
    jobState = (int) State::assignPreparing;
    thread.addTimeSliceClient (this);
    started (State::assignPreparing);
    return true;
}

void SoundPadAssigner::cancel()
{
    if (! running)
        return;

    // A conversion that has not started yet is stopped by the job itself: its start checks the flag.
    if (converter->isRunning())
        converter->cancel = true;
    else
        cancelRequested = true;
}

int SoundPadAssigner::useTimeSlice()
{
    auto current = (State) jobState.load();

    // An ended job is reported as it ended; an idle assigner has nothing left to cancel. The message
    // thread may end the job meanwhile (the console's remount, the converter's end): that end stands.
    if (cancelRequested.load() && current != State::failed && current != State::finished && current != State::idle
        && ! moveState (current, State::cancelling))
        current = (State) jobState.load();

    switch (current)
    {
        case State::idle:
            thread.removeTimeSliceClient (this);
            break;

        case State::assignPreparing:   prepareAssignment(); break;
        case State::exportPreparing:   prepareExport(); break;
        case State::copying:           copyNextBlock(); break;
        case State::converting:        convertStep(); break;
        case State::waitingForConsole: break;

        case State::cancelling:
            closeOutput (true);
            jobCancelled = true;
            jobState = (int) State::finished;
            break;

        case State::failed:
        case State::finished:
        default:
        {
            // A failed job leaves nothing behind, so the same assignment can be tried again.
            closeOutput (current == State::failed);
            const bool cancelled = std::exchange (jobCancelled, false);
            jobState = (int) State::idle;
            post ([current, cancelled] (SoundPadAssigner& a) { a.endJob (current, cancelled); });
            break;
        }
    }

    return sliceWaitMs;
}

void SoundPadAssigner::prepareAssignment()
{
    const auto folder = destinationPath.getParentDirectory();
    const bool folderMade = folder.createDirectory().wasOk();
    const auto total = input != nullptr ? input->getTotalLength() : (juce::int64) -1;
    const auto freeBytes = folderMade ? folder.getBytesFreeOnVolume() : (juce::int64) 0;

    auto error = ErrorType::none;

    if (! folderMade || total < 0)
        error = ErrorType::fileError;
    else if (total >= freeBytes)
        error = ErrorType::notEnoughSpace;
    else if (! convert)
    {
        // The converter writes its own file; a copy needs the destination open here.
        output = std::make_unique<juce::FileOutputStream> (destinationPath, outputBufferBytes);
        destinationCreated = output->openedOk();

        if (! output->openedOk())
            error = ErrorType::fileError;
    }

    post ([error] (SoundPadAssigner& a) { a.errorType.set (error); });

    if (error != ErrorType::none)
        jobState = (int) State::failed;
    else
        jobState = (int) (convert ? State::converting : State::copying);
}

void SoundPadAssigner::prepareExport()
{
    output = std::make_unique<juce::FileOutputStream> (destinationPath, outputBufferBytes);
    destinationCreated = output->openedOk();
    const auto error = output->openedOk() ? ErrorType::none : ErrorType::fileError;

    post ([error] (SoundPadAssigner& a) { a.errorType.set (error); });
    jobState = (int) (error == ErrorType::none ? State::copying : State::failed);
}

void SoundPadAssigner::copyNextBlock()
{
    const auto total = input->getTotalLength();
    const auto remaining = total - input->getPosition();
    const auto n = (int) juce::jmin ((juce::int64) copyBlockBytes, juce::jmax ((juce::int64) 0, remaining));
    const int got = n > 0 ? input->read (copyBuffer.get(), n) : 0;

    if (got < 0 || (got > 0 && ! output->write (copyBuffer.get(), (size_t) got)) || output->getStatus().failed())
    {
        jobState = (int) State::failed;
        return;
    }

    if (! input->isExhausted() && got > 0)
    {
        const auto left = total - input->getPosition();
        const double fraction = total > 0 ? (double) (total - left) / (double) total : 1.0;
        post ([fraction] (SoundPadAssigner& a) { a.progress.set (fraction); });
        return;
    }

    output->flush();

    if (output->getStatus().failed())
    {
        jobState = (int) State::failed;
        return;
    }

    if (toConsole.load())
    {
        // The console reads the file only after it remounted its storage: nothing of ours stays open.
        output.reset();
        jobState = (int) State::waitingForConsole;
        postRemountRequest();
    }
    else
    {
        jobState = (int) State::finished;
    }
}

void SoundPadAssigner::convertStep()
{
    if (conversionStarted.load())
    {
        post ([] (SoundPadAssigner& a) { a.progress.set (a.converter->progress.get()); });
        return;
    }

    ExportJob job;
    job.sources.add (sourcePath);
    job.target = destinationPath.getFullPathName();
    job.normalise = false;
    job.carryMetadata = false;

    conversionStarted = true;

    post ([job = std::move (job)] (SoundPadAssigner& a)
    {
        // A cancel that came first stops the job before anything is written. The converter refuses
        // only while it still runs: that ends this job as a failure.
        if (a.cancelRequested.load() || a.jobState.load() != (int) State::converting)
            return;

        if (! a.converter->startExport ({ job }))
            a.moveState (State::converting, State::failed);
    });
}

void SoundPadAssigner::closeOutput (bool deleteDestination)
{
    output.reset();

    if (deleteDestination && destinationCreated && destinationPath.existsAsFile())
        destinationPath.deleteFile();

    destinationCreated = false;
}

void SoundPadAssigner::onConverterFinished (AudioExporter::State converterState)
{
    if (! running || jobState.load() != (int) State::converting)
        return;

    // While converting, the worker only reports progress: it leaves the state and the paths to this
    // step until the state moves on.
    const auto outputs = converter->getOutputPaths();

    if (converterState == AudioExporter::Cancelling)
    {
        // The converter deleted its file.
        cancelRequested = true;
    }
    else if (converterState == AudioExporter::Finished && outputs.size() == 1 && juce::File (outputs[0]).existsAsFile())
    {
        // The converter's file is the job's own from here on: a later cancel deletes it.
        destinationPath = juce::File (outputs[0]);
        destinationCreated = true;

        if (toConsole.load())
        {
            moveState (State::converting, State::waitingForConsole);
            postRemountRequest();
        }
        else
        {
            moveState (State::converting, State::finished);
        }
    }
    else
    {
        for (const auto& path : outputs)
            if (path.isNotEmpty())
                juce::File (path).deleteFile();

        moveState (State::converting, State::failed);
    }
}

void SoundPadAssigner::onRemountChanged (bool remount)
{
    if (remount || ! running || ! toConsole.load() || ! moveState (State::waitingForConsole, State::finished))
        return;

    // The end step runs after this on the message thread, so the pad's file is set before it.

    if (! exportJob && jobPad >= 0)
    {
        auto& pad = smartPads.getPad (jobPad);
        setPadFile (pad, destinationPath.getFullPathName());
        pad.isInternal.set (false);
    }
}

void SoundPadAssigner::deletePreviousFile (int padIndex)
{
    if (previousPath.isEmpty() || previousPath == destinationPath.getFullPathName())
        return;

    // The previous path comes from the pads file or the console: only a file in one of the pad's
    // own folders goes.
    PadFolders own;
    own.soundsFolder = soundsFolder;

    if (toConsole.load())
        own.padStorageRoot = jobFolder;

    if (own.ownFolderHolding (padIndex, previousPath) != juce::File())
        juce::File (previousPath).deleteFile();
}

void SoundPadAssigner::endJob (State finalState, bool cancelled)
{
    progress.set (1.0);

    // Off the thread first: nothing below races the worker.
    thread.removeTimeSliceClient (this);

    // The job's own pad: a view may have aimed `targetPad` elsewhere while it ran.
    const int padIndex = std::exchange (jobPad, -1);

    if (finalState == State::finished && ! cancelled && ! exportJob && padIndex >= 0)
    {
        deletePreviousFile (padIndex);
        setPadFile (smartPads.getPad (padIndex), destinationPath.getFullPathName());
    }

    targetPad.set (-1);
    input.reset();
    output.reset();
    destinationPath = juce::File();
    jobFolder = juce::File();
    sourcePath = {};
    previousPath = {};
    exportJob = false;
    convert = false;
    destinationCreated = false;
    conversionStarted = false;
    toConsole = false;
    cancelRequested = false;
    running = false;

    finished (cancelled ? State::cancelling : finalState);
}

bool SoundPadAssigner::moveState (State from, State to)
{
    auto expected = (int) from;
    return jobState.compare_exchange_strong (expected, (int) to);
}

void SoundPadAssigner::postRemountRequest()
{
    post ([] (SoundPadAssigner& a) { a.smartPads.remountPadStorage.set (true); });
}

void SoundPadAssigner::post (std::function<void (SoundPadAssigner&)> call)
{
    juce::MessageManager::callAsync ([target = self, call = std::move (call)]
    {
        if (auto* assigner = target.get())
            call (*assigner);
    });
}
