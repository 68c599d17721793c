/*
 * Runs one input through a mix's level and mute stages and adds a separately switched listen
 * signal to a shared buffer. Property changes reach the stages through handlers connected in the
 * constructor, and render then runs the stages in a fixed order, each reading what the one before
 * it wrote.
 */
#include "StereoChannelStrip.h"

#include "InputChannelStrip.h"
#include "StereoBufferSize.h"

StereoChannelStrip::StereoChannelStrip (AudioEngineParams& params, LocalProperty<ListenSource>& listenSource,
                                        LocalProperty<bool>& busFlag, int stripKind, InputChannelStrip& input)
    : source (&input),
      audioSettings (&params),
      busBackChannel (&busFlag),
      kind (stripKind),
      levelControl (params.sampleRate, 0.02),
      muteControl (params.sampleRate, 0.02),
      listenControl (params.sampleRate, 0.02)
{
    blockConnection = params.blockSize.changed.connect ([this] (std::uint64_t n) { prepare (n); });
    prepare (params.blockSize.value);

    listenSourceConnection = listenSource.changed.connect ([this] (ListenSource v) { selectListenSource (v); });
    selectListenSource (listenSource.value);

    busBackChannelConnection = busFlag.changed.connect ([this] (bool) { refreshListen (listen.value); });
    listenConnection = listen.changed.connect ([this] (bool v) { refreshListen (v); });

    muteConnection = mute.changed.connect ([this] (bool v) { onMuteChanged (v); });
    levelConnection = level.changed.connect ([this] (float v) { onLevelChanged (v); });
}

void StereoChannelStrip::prepare (std::uint64_t n)
{
    for (auto* b : { &preMuteBuffer, &outputBuffer })
    {
        // sizeStereoBuffer would keep two channels at size 0, so releasing needs its own branch.
        if (n == 0)
            b->setSize (0, 0);
        else
            sizeStereoBuffer (*b, n);
    }
}

void StereoChannelStrip::onLevelChanged (float v)
{
    levelControl.gain.set (v);
}

void StereoChannelStrip::onMuteChanged (bool v)
{
    muteControl.mute.set (v);
    refreshBackChannel();
}

void StereoChannelStrip::refreshBackChannel()
{
    backChannel.set (kind != 0 && mute.value && listen.value);
}

void StereoChannelStrip::refreshListen (bool v)
{
    refreshBackChannel();

    // With kind 0 the bus flag silences the listen signal; other kinds ignore the flag and follow
    // listen alone.
    const bool on = kind != 0 ? v : v && ! busBackChannel->value;
    listenControl.mute.set (! on);
}

void StereoChannelStrip::selectListenSource (ListenSource v)
{
    // Both choices are buffer objects, not sample data, so the stored pointer stays valid when
    // prepare resizes them.
    listenInput.store (v == beforeLevel ? &source->outputBuffer : &preMuteBuffer);
}

void StereoChannelStrip::render (juce::AudioBuffer<float>& listenTarget) noexcept
{
    levelControl.process (source->outputBuffer, preMuteBuffer);
    muteControl.process (preMuteBuffer, outputBuffer);
    // Both possible listen inputs lie ahead of the mute stage, so a muted strip can still be
    // listened to.
    listenControl.addTo (*listenInput.load(), listenTarget);
}
