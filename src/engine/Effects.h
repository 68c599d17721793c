#pragma once

#include "AudioEngineParams.h"
#include "FxBase.h"

#include <list>

/** An effect chain: a list of processors run one after another on one stereo buffer, prepared
    together whenever the engine's rate or block size changes, and bypassable at once.
    The list is filled on the message thread once; process runs on the audio thread. */
class Effects
{
public:
    explicit Effects (AudioEngineParams& params);
    virtual ~Effects() = default;

    /** Runs every processor in list order in place, with its block hooks (audio thread). skipProcessing
        runs only the hooks. Allocates nothing, takes no lock. */
    virtual void process (juce::AudioBuffer<float>& buffer, bool skipProcessing);
    /** Fills the list, then prepares it (message thread, once). */
    virtual void buildChain() = 0;
    /** Gives every processor chainBypassed = bypassAll where it differs. */
    virtual void applyChainBypass();

    /** Prepares every processor for the engine's rate and block size; nothing while either is 0. */
    void prepare();

    LocalProperty<bool> bypassAll { false };
    AudioEngineParams* audioSettings;
    std::list<FxBase*> processors;   // not owned
    juce::MidiBuffer midiBuffer;     // handed to every processBlock; never filled

private:
    sigslot::scoped_connection rateConnection, blockConnection, bypassConnection;

    JUCE_DECLARE_NON_COPYABLE (Effects)
};
