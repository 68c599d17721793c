#pragma once

#include "MixerChannelTypeMixora.h"

#include <array>

class AggregateDevice;

/** What the aggregate device asks of the mixer: one render per block on the audio thread, and the
    reconfiguration calls of a device-set rebuild on the message thread, made while the aggregate
    device holds its device-set lock (so never during a render). The mixer implements it. */
class MixerInterface
{
public:
    /** Entries of the exclusion list: 0 to 3 name the input each headphone mix-minus removes. */
    using ExcludedInputs = std::array<MixerChannelTypeMixora, 7>;

    virtual ~MixerInterface() = default;

    /** The device whose map (inputs and outputs by id) and duplicate slots the render reads. */
    virtual void setAggregateDevice (AggregateDevice* device) = 0;

    /** Audio thread: inputs holds 30 channel pointers (mixer input channel n at n), outputs 30
        (mixer output channel n at n); a pointer the map does not name may be null. False when the
        block was skipped: then no output was written and the caller silences them. */
    virtual bool render (float* const* inputs, float* const* outputs, int numFrames) = 0;

    virtual void setExcludedInputs (const ExcludedInputs& inputs) = 0;
    /** Re-reads the aggregate device's duplicate slots into the headphone mix-minus lists. */
    virtual void refreshMixMinusLists() = 0;
    /** The input that keys the ducker, as a channel type; -1 for none. */
    virtual void setDuckingSource (int channelType) = 0;
    /** Device slots 0 to 6: whether the input takes two capture channels or one. */
    virtual void setInputStereo (MixerChannelTypeMixora input, bool stereo) = 0;
    /** The headphone index the censor leaves alone; -1 for none. */
    virtual void setCensorExemptOutput (int headphoneIndex) = 0;
    /** Virtual inputs 7 to 12: whether a session channel uses the input. */
    virtual void setInputEnabled (MixerChannelTypeMixora input, bool enabled) = 0;
};
