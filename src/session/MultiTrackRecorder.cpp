/*
 * Captures takes by passing each enabled track's slice of an audio block to a file stream of its
 * own. start picks the folder, sets the file paths and then raises `writing`; processBlock copies
 * only while that flag is up; stop lowers it, waits for a running block to end, finishes the files
 * and adds the markers. The two atomics `writing` and `busy` are what keeps processBlock and stop
 * apart, so the order of their stores and loads matters.
 */
#include "MultiTrackRecorder.h"

#include "ExportMetadata.h"

#include <platform/audio/RealtimeScope.h>

#include <algorithm>

MultiTrackRecorder::MultiTrackRecorder (const juce::String& recordingsFolder, juce::TimeSliceThread& thread,
                                        juce::AudioFormatManager& formats, int numTracks, bool unique)
    : folder (recordingsFolder), uniqueTakeFolders (unique)
{
    for (int i = 0; i < std::max (0, numTracks); ++i)
    {
        auto track = std::make_unique<Track>();
        auto stream = std::make_unique<FileOutputAudioStream> (thread, formats);
        track->sampleRate.bindTo (stream->sampleRate);
        track->numChannels.bindTo (stream->numChannels);
        track->blockSize.bindTo (stream->blockSize);
        tracks.push_back (std::move (track));
        streams.push_back (std::move (stream));
    }

    recordingTracks.assign (tracks.size(), 0);
    // A plain array, because atomics cannot be moved as a growing vector would require.
    droppedSamples = std::make_unique<std::atomic<juce::int64>[]> (tracks.size());
}

bool MultiTrackRecorder::TakeResult::isWhole() const noexcept
{
    // all_of holds for an empty list, so a result without tracks or failed files counts as whole.
    return failedFiles.isEmpty()
        && std::all_of (droppedSamples.begin(), droppedSamples.end(), [] (juce::int64 d) { return d == 0; });
}

MultiTrackRecorder::~MultiTrackRecorder()
{
    // Ends a take still running, so the files are finished while the streams still exist.
    requestStop();
    stop();
}

MultiTrackRecorder::Track& MultiTrackRecorder::getTrack (int index)
{
    // One object serves every index out of range, so a value set on it is seen by the next such
    // caller.
    return index >= 0 && index < (int) tracks.size() ? *tracks[(size_t) index] : emptyTrack;
}

FileOutputAudioStream* MultiTrackRecorder::getStream (int index) const
{
    return index >= 0 && index < (int) streams.size() ? streams[(size_t) index].get() : nullptr;
}

FileOutputAudioStream* MultiTrackRecorder::firstEnabledStream() const
{
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i]->enabled.get())
            return streams[i].get();

    return nullptr;
}

juce::File MultiTrackRecorder::chooseTakeFolder (const juce::File& parent, const juce::String& base)
{
    auto candidate = parent.getChildFile (base);

    // The plain base name is tried first, then -01, -02 and so on; the number simply widens after
    // -99 to -100.
    for (int n = 1; candidate.isDirectory() && n < 100000; ++n)
        candidate = parent.getChildFile (base + juce::String::formatted ("-%02d", n));

    return candidate;
}

bool MultiTrackRecorder::writeShowId (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    const char* p = text.toRawUTF8();

    for (size_t i = 0; p[i] != 0; ++i)
    {
        // Only a line feed with no carriage return before it gets one: "a\nb\r\n" becomes
        // "a\r\nb\r\n".
        if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r'))
            bytes.writeByte ('\r');
        bytes.writeByte (p[i]);
    }

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // This scope closes the file before it takes the target's place.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getDataSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool MultiTrackRecorder::start()
{
    // A running take keeps its streams: reopening them would free writers the audio thread is using.
    if (isActive() || writing.load())
        return false;

    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder) || ! juce::File (folder).isDirectory())
        return false;

    const juce::File parent (folder);
    juce::File take;

    if (uniqueTakeFolders)
    {
        // Slashes and colons in the date text would act as separators in a path, so both become
        // dashes.
        const auto base = formatLocalDateTime (juce::Time::currentTimeMillis(), false).replaceCharacters ("/:", "--");
        take = chooseTakeFolder (parent, base);
    }
    else
    {
        take = parent.getChildFile ("Audio");
    }

    // This also succeeds for a folder that already exists, as "Audio" does from the second take
    // on.
    if (! take.createDirectory())
        return false;

    if (showId.isNotEmpty())
        writeShowId (take.getChildFile ("showUUID.txt"), showId);

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        auto& track = *tracks[i];
        auto& stream = *streams[i];
        // processBlock goes by this snapshot, so switching a track on or off during a take does
        // not change which tracks are handed blocks.
        recordingTracks[i] = track.enabled.get() ? 1 : 0;

        if (! track.enabled.get())
            continue;

        stream.bitDepth.set (24);
        stream.qualityIndex.set (0);
        const auto name = track.name.get();
        // An unnamed track gets an empty path, which stop reads as having no file to report.
        stream.path.set (name.isEmpty() ? juce::String() : take.getChildFile (name + extension.get()).getFullPathName());
    }

    markers.resolution = streams.empty() ? 0.0 : streams.front()->sampleRate.get();
    markers.markers.clear();
    markers.ranges.clear();
    sampleCounter = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
        droppedSamples[i] = 0;

    recordState.set (recording);
    // Raised only after the counters and the snapshot are set, so a block that sees the flag also
    // sees them.
    writing.store (true);
    takeFolder = take.getFullPathName();
    return true;
}

bool MultiTrackRecorder::requestStop()
{
    // Only the flag drops here. The state stays active until stop has finished the files, so start
    // keeps refusing until then.
    writing.store (false);
    return isActive();
}

bool MultiTrackRecorder::processBlock (const juce::AudioBuffer<float>& block) noexcept
{
    const platform::audio::RealtimeScope realtime;
    // Busy first, then the test: stop clears `writing` first, then waits for `busy`, so either this
    // call sees `writing` clear or stop sees it busy (both sequentially consistent).
    busy.store (true);

    if (! writing.load())
    {
        busy.store (false);
        return true;
    }

    const int n = block.getNumSamples();
    sampleCounter += n;
    bool result = true;
    int channel = 0;
    // AudioBuffer takes only non-const pointers to outside data; the view built from them below is
    // const.
    float* const* data = const_cast<float* const*> (block.getArrayOfReadPointers());

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        // Capped before the cast, so a huge count cannot turn into a negative int.
        const int count = (int) std::min<juce::uint64> (tracks[i]->numChannels.get(), 1024);
        const int first = channel;
        // Advanced before the skip below, since a track that is not recorded still takes up its
        // channels: with two stereo tracks the second starts at channel 2 even when the first is
        // off.
        channel += count;

        if (recordingTracks[i] == 0)
            continue;

        auto& stream = *streams[i];

        // Space is tested for the whole block, so a track is handed all n samples or none, and one
        // track's failure does not hold up the others.
        if (count == 0 || channel > block.getNumChannels() || stream.getFreeSpace() < n)
        {
            // An open file whose ring is full loses the block; a track without a file has none to lose.
            if (stream.isOpen())
                droppedSamples[i].fetch_add (n, std::memory_order_relaxed);
            result = false;
            continue;
        }

        // A view of the track's channels: the stream copies them into its ring.
        // At most 16 channels: the view then keeps its channel list inside itself.
        const juce::AudioBuffer<float> view (data + first, std::min (count, 16), n);
        stream.write (view);
    }

    busy.store (false);
    return result;
}

MultiTrackRecorder::TakeResult MultiTrackRecorder::stop()
{
    // Lowered here as well, so stop works without a requestStop before it; otherwise new blocks
    // could keep `busy` coming back.
    writing.store (false);

    int waits = 0;
    // The warning comes once, after 198 sleeps of 20 ms or about four seconds, and the wait then
    // goes on.
    while (busy.load())
    {
        // Never close a stream under a write: the waits only bound the warning.
        if (++waits == 199)
            DBG ("MultiTrackRecorder: the audio thread is still inside processBlock");
        juce::Thread::sleep (20);
    }

    // unique removes only neighbours, so the markers are sorted by time first; the stable sort
    // keeps those of equal time in the order they were added.
    std::stable_sort (markers.markers.begin(), markers.markers.end(),
                      [] (const MarkerList::Marker& a, const MarkerList::Marker& b) { return a.time < b.time; });
    markers.markers.erase (std::unique (markers.markers.begin(), markers.markers.end(),
                                        [] (const MarkerList::Marker& a, const MarkerList::Marker& b) {
                                            return a.kind == b.kind && a.set == b.set && a.time == b.time;
                                        }),
                           markers.markers.end());

    TakeResult result;
    for (size_t i = 0; i < streams.size(); ++i)
    {
        auto& stream = *streams[i];
        const auto path = stream.path.get();
        // The file is finished first because the markers are then added to it on disk by path.
        const bool whole = stream.finish();
        result.droppedSamples.push_back (recordingTracks[i] != 0 ? droppedSamples[i].load() : 0);

        if (path.isEmpty())
            continue;
        // Markers go into WAV files only; there a failed amendment fails the file too.
        const bool takesMarkers = ! markers.markers.empty() && juce::File (path).getFileExtension() == ".wav";
        // A file that was not finished whole is reported at once and gets no markers.
        if (! whole || (takesMarkers && ! writeMarkersToWave (path, markers)))
            result.failedFiles.add (path);
    }

    std::fill (recordingTracks.begin(), recordingTracks.end(), 0);
    lastTake = result;
    // Set after all files are dealt with, as this is what lets start begin another take.
    recordState.set (idle);
    return result;
}

bool MultiTrackRecorder::setFolder (const juce::String& newFolder)
{
    // Naming the same folder again leaves a running take alone.
    if (newFolder == folder)
        return false;

    // A take in the old folder is ended, files and markers included, before its traces are
    // cleared.
    requestStop();
    stop();
    folder = newFolder;
    takeFolder.clear();
    markers.markers.clear();
    markers.ranges.clear();
    sampleCounter = 0;
    return true;
}

void MultiTrackRecorder::addMarker()
{
    if (! isActive())
        return;

    // The time is the sample count of the first enabled track's stream; with no track enabled, no
    // marker is added.
    if (auto* stream = firstEnabledStream())
        markers.markers.push_back ({ 0, 0, (double) stream->getSamplesWritten() });
}

float MultiTrackRecorder::getRecordedSeconds() const
{
    auto* stream = firstEnabledStream();
    // Without an enabled track there is nothing to measure, and a zero rate would divide by zero.
    // Otherwise 96000 samples at 48000 Hz give 2 seconds.
    if (stream == nullptr || stream->sampleRate.get() == 0.0)
        return 0.0f;

    return (float) ((double) stream->getSamplesWritten() / stream->sampleRate.get());
}
