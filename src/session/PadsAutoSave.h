#pragma once

#include "SmartPads.h"
#include "SmartPadsFile.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** Writes the pads file a short time after the pads last changed, so that a crash loses no more than
    the last moments of editing. Once per check it compares what the pads file keeps of the pads
    (SmartPad::toData) with what was last written: pads that differ and have not changed since the
    check before are handed to the writer, so a burst of edits is written once, one to two checks after
    it ended. Message thread. */
class PadsAutoSave : private juce::Timer
{
public:
    /** write saves the pads file and says whether it did (it may decline: pads played by a console
        are not this program's to keep); it reports every file it writes through written. */
    PadsAutoSave (SmartPads& pads, std::function<bool()> write, int checkIntervalMs = 1000);
    ~PadsAutoSave() override;

    /** The pads file now holds data (it was just written or read). */
    void written (const SmartPadDataArray& data);

private:
    void timerCallback() override;

    SmartPads& pads;
    const std::function<bool()> write;
    std::unique_ptr<SmartPadDataArray> inFile;      // what the file holds, as far as this knows
    std::unique_ptr<SmartPadDataArray> lastSeen;    // the pads at the check before; null when they matched the file
    std::unique_ptr<SmartPadDataArray> declined;    // the pads the writer last declined or failed to write

    JUCE_DECLARE_NON_COPYABLE (PadsAutoSave)
};
