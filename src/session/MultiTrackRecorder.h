#pragma once

#include "FileOutputAudioStream.h"

#include <app/settings/TextFormatting.h>
#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <vector>

/** Records a take: one file per enabled track in a take folder of its own. The audio thread copies
    each track's channels into the track stream's ring; the time-slice thread drains the rings into
    the files. The user's markers go into every track file as cue points when the take stops.

    Threads: processBlock on the audio thread, everything else on the message thread. The audio side
    only touches `writing`, `busy`, `sampleCounter`, the drop counts (atomics) and the streams' rings;
    the message thread closes a stream only once the audio thread has left processBlock with `writing`
    clear. The tracks' channel counts are read on the audio thread: their owner changes them only
    while the audio thread is kept out (the mixer's device-set lock). */
class MultiTrackRecorder
{
public:
    enum RecordState
    {
        idle = 0,
        starting = 1,    // counted as active; the recorder itself never sets it
        recording = 2
    };

    /** One track: the stream of the same index follows its rate, channel count and block size. */
    struct Track
    {
        LocalProperty<bool> enabled { false };
        LocalProperty<juce::String> name;              // file name without extension
        LocalProperty<double> sampleRate { 0.0 };
        LocalProperty<juce::uint64> numChannels { 0 }; // 1 or 2; the channels this track takes in a block
        LocalProperty<juce::uint64> blockSize { 0 };
    };

    /** How a take ended. */
    struct TakeResult
    {
        /** Per track: samples lost because the track's ring was full when a block came. */
        std::vector<juce::int64> droppedSamples;
        /** The track files that could not be written whole (a full disk, a removed folder). */
        juce::StringArray failedFiles;

        bool isWhole() const noexcept;
    };

    /** uniqueTakeFolders: a dated folder per take; otherwise every take goes to "Audio". */
    MultiTrackRecorder (const juce::String& folder, juce::TimeSliceThread& thread, juce::AudioFormatManager& formats,
                        int numTracks, bool uniqueTakeFolders);
    ~MultiTrackRecorder();

    /** Begins a take; false (nothing changes) while one is active or the folder is missing. */
    bool start();
    /** Stops handing blocks to the tracks; true when a take was active. */
    bool requestStop();
    /** Ends the take: files finished and markers written. */
    TakeResult stop();
    /** What the last take that ended left. Message thread. */
    const TakeResult& getLastTakeResult() const noexcept { return lastTake; }
    bool setFolder (const juce::String& folder);

    /** Audio thread: the block holds each track's numChannels channels in track order. False when a
        block was dropped for some track (a full ring is counted in the take's result). Allocates
        nothing, takes no lock, makes no system call. */
    bool processBlock (const juce::AudioBuffer<float>& block) noexcept;

    /** The track of that index, or a shared empty track. */
    Track& getTrack (int index);
    int getNumTracks() const noexcept { return (int) tracks.size(); }
    /** The stream of a track (nullptr out of range). */
    FileOutputAudioStream* getStream (int index) const;

    void addMarker();
    float getRecordedSeconds() const;
    /** The take's markers (times in samples at the first track's rate). Message thread. */
    MarkerList& getMarkers() noexcept { return markers; }
    const MarkerList& getMarkers() const noexcept { return markers; }
    /** Samples handed to processBlock during the take, dropped blocks included. Any thread. */
    juce::int64 getSampleCounter() const noexcept { return sampleCounter.load(); }

    LocalProperty<RecordState> recordState { idle };
    LocalProperty<juce::String> extension;   // ".wav" or ".mp3"
    juce::String showId;                     // written to "showUUID.txt" when not empty
    juce::String getFolder() const { return folder; }
    juce::String getTakeFolder() const { return takeFolder; }

    /** The take folder for a base name inside folder: base, then base-01, base-02 ... */
    static juce::File chooseTakeFolder (const juce::File& folder, const juce::String& base);
    /** Writes text as 8-bit text with every lone line feed as CR LF, through a hidden temporary file. */
    static bool writeShowId (const juce::File& target, const juce::String& text);

private:
    FileOutputAudioStream* firstEnabledStream() const;
    bool isActive() const noexcept { return recordState.get() == starting || recordState.get() == recording; }

    juce::String folder;
    juce::String takeFolder;
    std::vector<std::unique_ptr<Track>> tracks;
    std::vector<std::unique_ptr<FileOutputAudioStream>> streams;
    std::vector<unsigned char> recordingTracks;   // enabled at start; written before `writing` is set
    std::unique_ptr<std::atomic<juce::int64>[]> droppedSamples;   // per track, counted by processBlock
    TakeResult lastTake;
    Track emptyTrack;
    MarkerList markers;
    const bool uniqueTakeFolders;

    std::atomic<bool> writing { false };
    std::atomic<bool> busy { false };
    std::atomic<juce::int64> sampleCounter { 0 };

    JUCE_DECLARE_NON_COPYABLE (MultiTrackRecorder)
};
