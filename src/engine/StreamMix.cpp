/*
 * Renders the strips once per block, then derives two sums from them and lets the output selector
 * blend or choose between these. Strip flags, playback mode and the pads' flag arrive through
 * signals, which recompute the routing flags or move the selector. Buffers follow the engine's
 * block size and must be sized before a block is processed.
 */
#include "StreamMix.h"

#include "StereoBufferSize.h"

StreamMix::StreamMix (AudioEngineParams& params, LocalProperty<bool>& playbackMode,
                      LocalProperty<bool>& padsBackChannel, const InputStrips& inputs)
    : outputSelect (params.sampleRate, 0.02), playback (&playbackMode)
{
    makeStrips (params, inputs, listenSource, backChannel);

    for (const auto& [type, strip] : strips)
    {
        connections.push_back (strip->listen.changed.connect ([this] (bool) { refreshAnyListen(); }));
        connections.push_back (strip->backChannel.changed.connect ([this] (bool) { refreshBackChannel(); }));
        if (isVoiceFree (type))
            voiceFreeSources.push_back (&strip->outputBuffer);
    }

    connections.push_back (playbackMode.changed.connect ([this] (bool) { refreshBackChannel(); }));

    auto follow = [this] (bool b) {
        outputSelect.activeInput.set (b ? SourceSelectControl::secondInput : SourceSelectControl::firstInput);
    };
    connections.push_back (padsBackChannel.changed.connect (follow));
    // Connecting does not deliver the present value, so it is applied once by hand.
    follow (padsBackChannel.value);

    blockConnection = params.blockSize.changed.connect ([this] (std::uint64_t n) { prepare (n); });
    prepare (params.blockSize.value);
}

StreamMix::~StreamMix()
{
    // Handlers walk the strips, so they are disconnected first; the render order holds plain
    // pointers and is emptied before the strips go.
    connections.clear();
    blockConnection.disconnect();
    renderOrder.clear();
    strips.clear();
}

void StreamMix::prepare (std::uint64_t n)
{
    for (auto* b : { &listenBus, &voiceFreeSum, &streamOutput })
    {
        if (n == 0)
            b->setSize (0, 0);
        else
            sizeStereoBuffer (*b, n);
    }

    MixBus::prepare (n);
}

void StreamMix::sumVoiceFree (int n) noexcept
{
    sumInto (voiceFreeSources, voiceFreeSum, n);
}

void StreamMix::process (int n)
{
    // Strips add their listened signal to this bus while rendering, so it has to start from zero.
    listenBus.clear();

    for (auto* strip : renderOrder)
        strip->render (listenBus);

    sumSources (n);
    // Summed even while the bus is selected, because a crossfade needs both inputs.
    sumVoiceFree (n);
    outputSelect.select (bus, voiceFreeSum, streamOutput);
}

void StreamMix::refreshAnyListen()
{
    bool any = false;
    for (const auto& entry : strips)
        any = any || entry.second->listen.value;

    anyListen.set (any);
}

void StreamMix::refreshBackChannel()
{
    bool value = false;
    if (! playback->value)
    {
        bool first = false, second = false;
        for (const auto& entry : strips)
        {
            const auto& s = *entry.second;
            first = first || (s.kind == 1 && s.backChannel.value);
            second = second || (s.kind == 2 && s.backChannel.value);
        }
        // Needs one flagged strip of each kind: two flagged strips of kind 1 alone give false.
        value = first && second;
    }

    backChannel.assign (value);
}
