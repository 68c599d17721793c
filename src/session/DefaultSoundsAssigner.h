#pragma once

#include "DefaultSound.h"
#include "SmartPads.h"
#include "SoundPadAssigner.h"

#include <sigslot/signal.hpp>
#include <sync/Property_Base.h>

#include <vector>

/** Fills the first eight pads with the program's built-in sounds, one job of the pad sound assigner
    after another, pad 7 first. The engine calls it when there are no saved pads, and saves the pads
    whenever `busy` changes. Every job the assigner ends moves the feeder on, whatever its outcome,
    and a sound whose job cannot start is skipped at once, so `busy` always ends; while a job of the
    user's runs, the feeder waits for its end. Message thread. */
class DefaultSoundsAssigner
{
public:
    /** Both must outlive the feeder. */
    DefaultSoundsAssigner (SoundPadAssigner& assigner, SmartPads& pads);
    ~DefaultSoundsAssigner();

    /** Sets `busy` and feeds the eight built-in sounds; `busy` turns false (posted) after the last. */
    void assignDefaultSounds();

    /** The eight embedded sounds, in pad order. */
    static std::vector<DefaultSound> builtInSounds();

    LocalProperty<bool> busy { false };   // true while built-in sounds are being fed

private:
    void feedNext();

    SoundPadAssigner& assigner;
    SmartPads& smartPads;
    std::vector<DefaultSound> queue;   // consumed from the back
    sigslot::scoped_connection finishedConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DefaultSoundsAssigner)
    JUCE_DECLARE_NON_COPYABLE (DefaultSoundsAssigner)
};
