#pragma once

#include <engine/MixBus.h>
#include <engine/MixTypeMixora.h>
#include <engine/MixerChannelTypeMixora.h>
#include <engine/StreamMix.h>
#include <sync/Property_Base.h>

/** What the mixer session asks of the mixer: input gains, the strips of each mix (send level, mute,
    listen), the input strips (voice-effect state, direct monitoring) and the mixer's output
    selections. The mixer implements it; the session sits below the mixer and knows it only through
    this face. Message thread. */
class SessionMixer
{
public:
    /** The mixer's own selections and switches that the session drives. */
    struct Controls
    {
        LocalProperty<bool>& playbackMode;
        LocalProperty<MixTypeMixora>& meteredMix;
        LocalProperty<MixTypeMixora>& headphone1Mix;
        LocalProperty<MixTypeMixora>& monitorMix;
        LocalProperty<bool>& headphone1Mute;
        LocalProperty<bool>& monitorMute;
    };

    virtual ~SessionMixer() = default;

    /** Linear gain of an input strip. */
    virtual void setInputLevel (MixerChannelTypeMixora input, float level) = 0;
    /** The bus of a mix, or null. */
    virtual MixBus* getMix (MixTypeMixora mix) const = 0;
    virtual StreamMix& getStreamMix() const = 0;
    virtual const MixBus::InputStrips& getInputs() const noexcept = 0;
    virtual Controls getSessionControls() = 0;
};
