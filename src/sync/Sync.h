#pragma once

#include <juce_data_structures/juce_data_structures.h>

class SyncTree;

/** Encodes every change of a mirror's tree as one change message and hands it to the mirror's
    transport, holding messages back until the first full sync and dropping the echo of a change
    that is being applied from the peer. Rebuilt over every adopted root; message thread only. */
class Sync : public juce::ValueTreeSynchroniser
{
public:
    Sync (const juce::ValueTree& tree, SyncTree& owner);
    ~Sync() override;

    /** The outgoing rule, for every change message and full sync. */
    void stateChanged (const void* encodedChange, size_t encodedChangeSize) override;

    juce::MemoryBlock lastReceived;   // the change being applied from the peer; empty otherwise
    SyncTree* owner;

    JUCE_DECLARE_NON_COPYABLE (Sync)
};
