#include "PadsAutoSave.h"

#include <utility>

PadsAutoSave::PadsAutoSave (SmartPads& padsToWatch, std::function<bool()> writer, int checkIntervalMs)
    : pads (padsToWatch), write (std::move (writer))
{
    // Until a write or a read says otherwise the file is taken to hold the pads as they are.
    inFile = std::make_unique<SmartPadDataArray>();
    pads.toData (*inFile);
    startTimer (checkIntervalMs);
}

PadsAutoSave::~PadsAutoSave()
{
    stopTimer();
}

void PadsAutoSave::written (const SmartPadDataArray& data)
{
    *inFile = data;
    lastSeen.reset();
    declined.reset();
}

void PadsAutoSave::timerCallback()
{
    auto now = std::make_unique<SmartPadDataArray>();
    pads.toData (*now);

    if (*now == *inFile)
    {
        lastSeen.reset();
        return;
    }

    // Still changing: written at a later check.
    if (lastSeen == nullptr || ! (*lastSeen == *now))
    {
        lastSeen = std::move (now);
        return;
    }

    // A write that was declined or failed is not tried again until the pads change.
    if (declined != nullptr && *declined == *now)
        return;

    if (! write())
        declined = std::move (now);
}
