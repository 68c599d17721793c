/*
 * Renders a list of jobs to audio files in the background, a small step per time slice.
 * startExport() builds a task with an input and an output stream for each job, and useTimeSlice()
 * then steps through the states: check the tasks, measure loudness where needed, move the audio,
 * write markers and chunks, and end. From the moment the client is added, the tasks belong to the
 * worker until it has set Idle and endExport() runs on the message thread. Progress and the final
 * result travel there as asynchronous messages, which do nothing if the exporter is gone.
 */
#include "AudioExporter.h"

#include "ExportMetadata.h"

#include <juce_events/juce_events.h>

#include <cmath>

AudioExporter::ExportSettings AudioExporter::ExportSettings::fromPreset (const ExportPreset& preset)
{
    ExportSettings s;
    s.extension = preset.extension;
    s.sampleRate = preset.sampleRate;
    s.mp3Bitrate = preset.mp3Bitrate;
    s.bitDepth = preset.bitDepth;
    s.loudnessTarget = preset.loudnessTarget;
    return s;
}

// The weak reference is made here, before the worker runs, so that the worker just copies it into
// its messages.
AudioExporter::AudioExporter (juce::TimeSliceThread& t, juce::AudioFormatManager& formats)
    : thread (t), formatManager (formats), self (this)
{
    silence.clear();
}

AudioExporter::~AudioExporter()
{
    // The worker is off the thread before anything it uses goes.
    thread.removeTimeSliceClient (this);
    // Removing the client waits for a running slice to end, so the tasks can be destroyed here.
    // Clearing the master reference makes messages still in the queue find a null exporter.
    tasks.clear();
    masterReference.clear();
}

int AudioExporter::mp3QualityIndex (const ExportSettings& s)
{
    if (s.extension == ".wav")
        return 0;

    switch (s.mp3Bitrate)
    {
        case 192: return 1;
        case 256: return 2;
        case 320: return 3;
        default:  return 0;
    }
}

bool AudioExporter::startExport (const std::vector<ExportJob>& jobs)
{
    // The worker may still use the running tasks: a second export waits for the first to end.
    if (running || state.load() != Idle)
        return false;

    tasks.clear();
    outputPaths.clear();

    const auto s = settings.get();
    juce::StringPairArray base (false);
    base.set ("ignoreSeekTableKey", {});

    for (const auto& job : jobs)
    {
        auto task = std::make_unique<ExportTask>();
        task->sources = job.sources;

        // One path that is relative or fails the check empties the whole source list, so the task
        // does not render the remaining sources without it.
        bool sourcesSafe = true;
        for (const auto& source : job.sources)
            sourcesSafe = sourcesSafe && juce::File::isAbsolutePath (source) && isWaveSafeForFrameworkReader (juce::File (source));

        task->input = std::make_unique<FileInputAudioStream> (thread, formatManager, true);
        task->input->files.set (sourcesSafe ? job.sources : juce::StringArray());
        // The work buffer holds two channels; wider sources are folded into them by the stream.
        const int k = std::min (task->input->getFileNumChannels(), 2);
        task->numChannels = k;
        task->input->blockSize.set ((juce::uint64) blockSamples);
        task->input->sampleRate.set (s.sampleRate);

        juce::File target = juce::File::isAbsolutePath (job.target) ? juce::File (job.target) : juce::File();
        juce::File out = target == juce::File() ? juce::File() : target.withFileExtension (s.extension);
        // An existing file is not overwritten: the output gets a numbered name instead. This also
        // matters for failWrites() and cancelTasks(), which delete by this path and must not hit a
        // file that was there before.
        if (out.exists())
            out = out.getNonexistentSibling (false);
        task->outputPath = out == juce::File() ? juce::String() : out.getFullPathName();

        auto metadata = base;
        if (job.carryMetadata && ! job.sources.isEmpty())
            shiftExportMetadata (metadata, job.sources[0], job.start, job.end, s.sampleRate, formatManager);

        // The IXML text is kept back from the writer's metadata; writeMarkers() adds it as a chunk
        // once the file is finished.
        task->ixml = metadata.getValue ("IXML", {});
        metadata.remove ("IXML");

        task->output = std::make_unique<FileOutputAudioStream> (thread, formatManager);
        task->output->metadata.set (metadata);
        task->output->bitDepth.set (s.bitDepth);
        task->output->qualityIndex.set (mp3QualityIndex (s));
        task->output->numChannels.set ((juce::uint64) k);
        task->output->blockSize.set ((juce::uint64) blockSamples);
        task->output->sampleRate.set (s.sampleRate);
        task->output->path.set (task->outputPath);

        // A task that cannot work does not stop the start. prepare() finds it on the worker, and
        // the caller learns of it through exportFinished().
        task->usable = k > 0 && s.sampleRate > 0 && task->output->isOpen();

        const bool normalising = s.loudnessTarget != 0 && job.normalise;
        bool floatSource = false;
        if (k > 0)
            if (std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (juce::File (job.sources[0]))); reader != nullptr)
                floatSource = reader->usesFloatingPointData && reader->bitsPerSample == 32;

        // A 32-bit float source may hold peaks above full scale, which a 32-bit WAV is taken to
        // keep but other outputs would clip. Such a task gets a loudness record even without
        // normalising, so that analyse() can measure its peak and lower it. Just the first source
        // is examined for this.
        const bool float32Wav = s.extension == ".wav" && s.bitDepth == 32;
        if (k > 0 && (normalising || (floatSource && ! float32Wav)))
            task->loudness = std::make_unique<LoudnessRecord> ((unsigned int) k, (unsigned long) s.sampleRate, normalising);

        const auto rate = s.sampleRate;
        // Job times are in milliseconds and become samples at the export rate: 1500 ms at 48000 Hz
        // is sample 72000.
        task->startSample = job.start.has_value() ? (std::uint64_t) ((double) *job.start * rate / 1000.0) : 0;
        const auto ratio = task->input->getRateRatio();
        // The input's length is brought to the export rate: 960000 samples at a ratio of 2 make
        // 480000. An end beyond that is cut to it.
        const auto length = (std::uint64_t) ((double) task->input->getTotalLength() / (ratio > 0 ? ratio : 1.0));
        task->endSample = job.end.has_value() ? std::min (length, (std::uint64_t) ((double) *job.end * rate / 1000.0)) : length;

        outputPaths.add (task->outputPath);
        tasks.push_back (std::move (task));
    }

    currentTask = 0;
    progress.set (0.0);
    cancel = false;
    // State and running are set before the client is added, because the worker may run at once,
    // and in Idle it would take itself off the thread.
    state = Preparing;
    running = true;
    thread.addTimeSliceClient (this);
    exportStarted (Preparing);
    return true;
}

int AudioExporter::useTimeSlice()
{
    auto current = state.load();

    // A cancel request is turned into a state here, between two steps, so no block is interrupted
    // halfway. The ending states are left alone.
    if (cancel.load() && current != Cancelling && current != Finished && current != Failed && current != Idle)
        state = current = Cancelling;

    switch (current)
    {
        // The client stays registered when an export ends and takes itself off in the next slice
        // that still finds Idle.
        case Idle:
            thread.removeTimeSliceClient (this);
            // A new export may have started between the test and the removal.
            if (state.load() != Idle)
                thread.addTimeSliceClient (this);
            break;

        case Preparing:      prepare(); break;
        case Analysing:      analyse(); break;
        case Processing:     process (false); break;
        case Copying:        process (true); break;
        case WritingMarkers: writeMarkers(); break;
        case Cancelling:     cancelTasks(); break;

        case Finished:
        case Failed:
        default:
        {
            // cancelTasks() ends in Finished, so it is this flag, still set, that marks the run as
            // cancelled. The exchange also clears it for the next export.
            const bool cancelled = cancel.exchange (false);
            // Idle first: the end notification may let the message thread start the next export.
            state = Idle;
            postEnd ((State) current, cancelled);
            break;
        }
    }

    // Zero asks for the next slice without a delay. A step that finds its streams not ready just
    // returns and is tried again.
    return 0;
}

// Checks the tasks before any audio moves, since one unusable task fails the whole export, then
// adds up the work and puts the inputs at their start positions.
void AudioExporter::prepare()
{
    bool anyLoudness = false;
    for (const auto& task : tasks)
    {
        anyLoudness = anyLoudness || task->loudness != nullptr;

        // A source that does not open or an output without a writer would never advance.
        if (! task->usable || (task->loudness != nullptr && ! task->loudness->isValid()))
        {
            failWrites();
            return;
        }
    }

    totalWork = 0;
    for (const auto& task : tasks)
    {
        // A measured task is read twice, by analyse() and by process(), and both post progress. A
        // measured task of 480000 samples and an unmeasured one of 240000 make 1200000.
        totalWork += task->length() * (task->loudness != nullptr && anyLoudness ? 2u : 1u);
        task->input->seek (task->startSample, true);
        task->done = 0;
    }

    const auto s = settings.get();
    // One task with a loudness record sends the export through Analysing. Otherwise no task has a
    // gain or limiter, and both remaining states move the blocks unchanged.
    if (anyLoudness)
        state = Analysing;
    else if (s.sampleRate == 48000.0 && s.bitDepth == 32)
        state = Copying;
    else
        state = Processing;
}

// Takes at most one block per call from each task that has a loudness record; a task whose input
// is not ready is passed over until a later call. The gains are worked out once, in the call that
// finds the last task done.
void AudioExporter::analyse()
{
    std::uint64_t analysed = 0;
    bool allDone = true;

    for (auto& task : tasks)
    {
        if (task->loudness == nullptr)
            continue;

        if (task->input->hasReadError())
        {
            failWrites();
            return;
        }

        const auto left = (std::int64_t) task->length() - task->done;
        int n = (int) std::min<std::int64_t> (blockSamples, left);

        if (n > 0)
        {
            const auto ready = task->input->getNumReady();

            if (AudioStream::hasReady (ready, n))
            {
                const int k = task->numChannels;
                juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), k, n);
                task->input->read (view);

                float* interleaved = scratch.get();
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < k; ++c)
                    {
                        // Samples are interleaved for the measurement: with two channels, frame 3
                        // of the right channel lands at index 7. The replacement affects this copy
                        // alone, as process() reads the source again.
                        const float x = view.getSample (c, i);
                        // Wild values (a damaged float file) would dominate the measurement.
                        interleaved[i * k + c] = std::abs (x) > 10.0f ? 0.0f : x;
                    }

                task->loudness->addFrames (interleaved, (std::size_t) n);
                task->done += n;
                analysed += (std::uint64_t) n;
            }
        }

        allDone = allDone && task->done >= (std::int64_t) task->length();
    }

    if (analysed > 0)
        postProgress (analysed);

    if (! allDone)
        return;

    const auto s = settings.get();

    for (auto& task : tasks)
    {
        auto* loudness = task->loudness.get();
        if (loudness == nullptr)
            continue;

        if (loudness->normalise)
            loudness->integrated = loudness->measureIntegrated();

        const double peakLinear = loudness->measurePeak();
        // The logarithm of zero is avoided for a silent task. Its peak of minus infinity then asks
        // for neither a limiter nor a reduction below.
        loudness->peak = peakLinear > 0 ? 20.0 * std::log10 (peakLinear) : -std::numeric_limits<double>::infinity();

        if (loudness->normalise)
        {
            // Loudness that is not finite would give a gain that is not finite, so such a task
            // keeps its gain as it is.
            if (s.loudnessTarget < 0 && std::isfinite (loudness->integrated))
            {
                loudness->gain = s.loudnessTarget - loudness->integrated;

                // With a target of -16 and a measured -23 the gain is 7 dB. A peak of -3 dB would
                // then rise to 4 dB, above the -1 dB ceiling, so a limiter is added; a peak of -9
                // dB would reach -2 dB and need none.
                if (loudness->gain + loudness->peak > -1.0)
                {
                    loudness->limiter = std::make_unique<Limiter>();
                    loudness->limiter->sampleRate.set (s.sampleRate);
                    loudness->limiter->numChannels.set ((juce::uint64) task->numChannels);
                    task->limiterSamplesToDrop = Limiter::lookAhead;
                }
            }
        }
        else if (loudness->peak > 0)
        {
            // A peak above full scale is brought down to it: a linear peak of 2.0 is about 6.02
            // dB, so the gain is -6.02 dB. Lower peaks are left alone and not raised.
            loudness->gain = -loudness->peak;
        }

        // The analysis has used up the input, so it is rewound and its count cleared for
        // process(). Tasks without a record were not read and still stand where prepare() put
        // them.
        task->done = 0;
        task->input->reset();
        task->input->seek (task->startSample, true);
    }

    state = Processing;
}

// Moves one block of the current task per call; the tasks are rendered one after another, unlike
// in analyse(), which advances them side by side.
void AudioExporter::process (bool copying)
{
    // Reached at once for an export without jobs, which then ends as Finished.
    if (currentTask >= tasks.size())
    {
        state = WritingMarkers;
        return;
    }

    auto& task = *tasks[currentTask];

    if (task.input->hasReadError())
    {
        failWrites();
        return;
    }

    if (task.output->hasFailed())
    {
        failWrites();
        return;
    }

    const auto left = (std::int64_t) task.length() - task.done;
    const int n = (int) std::min<std::int64_t> (blockSamples, left);
    auto* loudness = copying ? nullptr : task.loudness.get();
    auto* limiter = loudness != nullptr ? loudness->limiter.get() : nullptr;
    const bool last = n == left;

    if (n > 0)
    {
        // The limiter's delay is flushed with silence after the last block, so its room is kept too.
        const int room = n + (limiter != nullptr && last ? Limiter::lookAhead : 0);

        // Input and output room are checked before anything is read, so an early return loses no
        // samples and the same block is tried again in the next slice.
        if (! AudioStream::hasReady (task.input->getNumReady(), n) || task.output->getFreeSpace() < room)
            return;

        const int k = task.numChannels;
        juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), k, n);
        task.input->read (view);

        // Decibels become a factor: 7 dB is about 2.24 and -6.02 dB about 0.5. The gain comes
        // before the limiter, which has to see the raised peaks.
        if (loudness != nullptr && loudness->gain != 0.0)
            view.applyGain ((float) std::pow (10.0, loudness->gain / 20.0));

        if (limiter != nullptr)
            limiter->process (view);

        // The limiter delays its output by lookAhead samples, so what it gives first is the empty
        // delay and is dropped. The count may run over several blocks.
        const int drop = std::min (task.limiterSamplesToDrop, n);
        task.limiterSamplesToDrop -= drop;

        if (drop < n)
            task.output->write (juce::AudioBuffer<float> (view.getArrayOfWritePointers(), k, drop, n - drop));

        if (limiter != nullptr && last)
        {
            juce::AudioBuffer<float> tail (silence.getArrayOfWritePointers(), k, Limiter::lookAhead);
            tail.clear();
            limiter->process (tail);
            // What the delay still held, except what was never dropped at the start (a short task).
            const int keep = Limiter::lookAhead - task.limiterSamplesToDrop;
            if (keep > 0)
                task.output->write (juce::AudioBuffer<float> (tail.getArrayOfWritePointers(), k, 0, keep));
        }

        task.done += n;
        postProgress ((std::uint64_t) n);
    }

    // Also true at once for a task of length zero, which is passed over without reading or
    // writing.
    if (task.done >= (std::int64_t) task.length())
    {
        if (++currentTask >= tasks.size())
            state = WritingMarkers;
    }
}

void AudioExporter::writeMarkers()
{
    const double rate = settings.get().sampleRate;

    for (auto& task : tasks)
    {
        // Every output is finished here, so that what its last writes answer reaches the result.
        if (! task->output->finish())
        {
            failWrites();
            return;
        }

        MarkerList markers;
        markers.resolution = rate;
        readExportMarkers (task->sources, markers, formatManager);

        MarkerList kept;
        kept.resolution = rate;
        for (auto marker : markers.markers)
        {
            // Positions are counted in samples at the export rate, and both ends of the range
            // belong to it. With a start at 48000, a marker at 72000 moves to 24000, while one at
            // 40000 is left out.
            if (marker.time < (double) task->startSample || marker.time > (double) task->endSample)
                continue;

            marker.time -= (double) task->startSample;
            kept.markers.push_back (marker);
        }

        // Only WAV files take the chunks; a chunk that cannot be added fails the export.
        const bool wav = task->outputPath.endsWithIgnoreCase (".wav");
        const bool chunksWritten = ! wav
            || ((task->ixml.isEmpty() || writeIXMLChunk (task->outputPath, task->ixml))
                && (kept.markers.empty() || writeMarkersToWave (task->outputPath, kept)));
        if (! chunksWritten)
        {
            failWrites();
            return;
        }
    }

    state = Finished;
}

// Fails the export as a whole: outputs of tasks that were already complete are deleted too. The
// end is posted in the next slice, which finds Failed.
void AudioExporter::failWrites()
{
    // What was written is not an export: no partial file stays, whichever step failed (a source that
    // does not open or read, an output that cannot be written).
    for (auto& task : tasks)
    {
        task->output->reset();

        if (task->outputPath.isNotEmpty())
            if (const juce::File file (task->outputPath); file.existsAsFile())
                file.deleteFile();
    }

    state = Failed;
}

void AudioExporter::cancelTasks()
{
    for (auto& task : tasks)
    {
        task->output->reset();

        if (task->outputPath.isNotEmpty())
            if (const juce::File file (task->outputPath); file.existsAsFile())
                file.deleteFile();
    }

    state = Finished;
}

// The fraction is added on the message thread, where the progress value is changed while an export
// runs: 4800 samples of 960000 add 0.005. The test for zero avoids a division by zero when there
// is no work.
void AudioExporter::postProgress (std::uint64_t samples)
{
    juce::MessageManager::callAsync ([target = self, samples] {
        if (auto* exporter = target.get(); exporter != nullptr && exporter->totalWork != 0)
            exporter->progress.set (exporter->progress.get() + (double) samples / (double) exporter->totalWork);
    });
}

void AudioExporter::postEnd (State finalState, bool cancelled)
{
    juce::MessageManager::callAsync ([target = self, finalState, cancelled] {
        if (auto* exporter = target.get())
            exporter->endExport (finalState, cancelled);
    });
}

// Runs on the message thread after the worker has set Idle, so the worker no longer touches the
// tasks destroyed here. running falls after that and keeps startExport() out until then.
void AudioExporter::endExport (State finalState, bool cancelled)
{
    // Outputs still open are finished here: for MP3 that writes the encoder's last frames.
    tasks.clear();
    running = false;
    exportFinished (cancelled ? Cancelling : finalState);

    // The sum of many fractions may miss 1.0 by rounding, and a failed or cancelled export stops
    // short of it.
    if (progress.get() != 1.0)
        progress.set (1.0);
}
