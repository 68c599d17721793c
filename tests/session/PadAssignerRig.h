#pragma once

#include "AudioTestFiles.h"

#include <session/LAMEEncoderAudioFormat.h>
#include <session/MixoraSmartPads.h>
#include <session/SoundPadAssigner.h>
#include <support/MessageLoop.h>

#include <memory>
#include <vector>

namespace testsupport
{
/** A pad sound assigner on its own thread with a pads model, a sounds folder and a console
    transfer folder in temporary folders; records what `started` and `finished` carry. */
struct PadAssignerRig
{
    PadAssignerRig()
    {
        formats.registerBasicFormats();
        formats.registerFormat (new talmir::LAMEEncoderAudioFormat(), false);
        assigner = std::make_unique<SoundPadAssigner> (pads, formats, sounds.get(), thread, [this] (const BaseSessionInfo::UID& uid)
        {
            return uid == console ? transfer.get() : juce::File();
        });
        startedConnection = assigner->started.connect ([this] (SoundPadAssigner::State s) { startedStates.push_back (s); });
        finishedConnection = assigner->finished.connect ([this] (SoundPadAssigner::State s) { finishedStates.push_back (s); });
    }

    ~PadAssignerRig()
    {
        startedConnection.disconnect();
        finishedConnection.disconnect();
        assigner.reset();
        thread.stopThread (10000);
    }

    /** The pads become the console's. */
    void useConsole() { pads.sessionUid.set (console); }

    /** Assigns path to pad and runs the loop until the job ends: what `finished` carried, -1 when it
        did not end in time, -2 when it did not start. */
    int assign (int pad, const juce::String& path)
    {
        finishedStates.clear();
        startedStates.clear();
        assigner->targetPad.set (pad);
        assigner->assignFile (path);
        if (! assigner->isRunning())
            return -2;
        if (! runMessageLoopUntil ([this] { return ! finishedStates.empty(); }, 20000))
            return -1;
        return (int) finishedStates.front();
    }

    const BaseSessionInfo::UID console { 7, 3 };
    TemporaryFolder sounds, transfer;
    MixoraSmartPads pads;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread { "SoundPadAssigner" };
    std::unique_ptr<SoundPadAssigner> assigner;
    std::vector<SoundPadAssigner::State> startedStates, finishedStates;
    sigslot::scoped_connection startedConnection, finishedConnection;
};
} // namespace testsupport
