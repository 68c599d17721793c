#pragma once

#include "AudioEngineParams.h"
#include "ChannelLevelControl.h"
#include "MuteControl.h"
#include "ParameterRelay.h"
#include "SummingMuteControl.h"

#include <atomic>

class InputChannelStrip;

/** One mixer input as heard in one mix: applies the mix's send level and mute to the input strip's
    output, offers the result to the bus (outputBuffer), and adds a listen contribution into the
    listen target the bus names.

    Properties and handlers run on the message thread; render runs on the audio thread. Shared between
    them: the stages' state words and ramp targets, and listenInput (one atomic pointer). */
class StereoChannelStrip
{
public:
    /** What the listen contribution takes: the source before the level stage, or (any other value)
        preMuteBuffer. */
    enum ListenSource : std::int32_t
    {
        afterLevel = 0,
        beforeLevel = 1
    };

    /** kind: 1 for the first microphone, 2 for the system and chat channels, 0 otherwise. Everything
        passed in belongs to the mixer or the bus and must outlive the strip. */
    StereoChannelStrip (AudioEngineParams& params, LocalProperty<ListenSource>& listenSource,
                        LocalProperty<bool>& busBackChannel, int kind, InputChannelStrip& source);
    virtual ~StereoChannelStrip() = default;

    /** One block: level into preMuteBuffer, mute into outputBuffer, listen contribution into
        listenTarget (which the strip never clears). Audio thread. */
    void render (juce::AudioBuffer<float>& listenTarget) noexcept;
    /** Two channels of n samples for both buffers; 0 releases them (message thread). */
    void prepare (std::uint64_t n);

    LocalProperty<bool> listen { false };        // listened to (soloed) in this mix
    LocalProperty<bool> backChannel { false };   // derived: kind != 0, muted and listened
    LocalProperty<float> level { 0.0f };         // the mix's send level, linear gain
    LocalProperty<bool> mute { false };
    /** listen and mute as the mix-minus outputs read them on the audio thread. */
    ParameterRelay<bool> listenRelay { listen }, muteRelay { mute };

    juce::AudioBuffer<float> preMuteBuffer;   // the source after the level stage
    juce::AudioBuffer<float> outputBuffer;    // after level and mute; the bus sums it

    InputChannelStrip* const source;
    AudioEngineParams* const audioSettings;
    LocalProperty<bool>* const busBackChannel;
    const int kind;

    ChannelLevelControl levelControl;
    MuteControl muteControl;
    SummingMuteControl listenControl;
    /** What the listen contribution adds: stored on the message thread, loaded once per block. */
    std::atomic<const juce::AudioBuffer<float>*> listenInput { &preMuteBuffer };

private:
    void onLevelChanged (float v);
    void onMuteChanged (bool v);
    void refreshListen (bool v);
    void refreshBackChannel();
    void selectListenSource (ListenSource v);

    sigslot::scoped_connection blockConnection, listenSourceConnection, busBackChannelConnection,
        listenConnection, muteConnection, levelConnection;

    JUCE_DECLARE_NON_COPYABLE (StereoChannelStrip)
};
