/*
 * Takes chosen channels back out of an already mixed bus. processMix and processStream first drain
 * the mute relay, then fillSlots reads the strips' relays into a local slot table, and subtract
 * runs every slot through the record of the same index, sums the results and writes bus minus sum
 * to the output. processChat needs no slots: it subtracts ready-made chat buffers and blends two
 * such differences with the crossfade ramp. The records and the ramp carry their smoothing state
 * from block to block.
 */
#include "MixMinusStereo.h"

#include "InputChannelStrip.h"
#include "Mix.h"
#include "StereoBufferSize.h"
#include "StreamMix.h"

MixMinusStereo::ChannelRecord::ChannelRecord (LocalProperty<double>& sampleRate)
    : level (sampleRate, 0.02), fadeMute (sampleRate, 0.02)
{
}

MixMinusStereo::MixMinusStereo (AudioEngineParams& params, const juce::AudioBuffer<float>& silence)
    : fadeMute (params.sampleRate, 0.02), crossfadeRamp (params.sampleRate, 0.0f), silenceBuffer (&silence)
{
    // The records must exist before prepare runs, because it sizes the buffers of the records it
    // finds.
    for (int i = 0; i < slotCount; ++i)
        records.push_back (std::make_unique<ChannelRecord> (params.sampleRate));

    blockConnection = params.blockSize.changed.connect ([this] (std::uint64_t n) { prepare (n); });
    prepare (params.blockSize.value);

    // The fade mute is set where its fade-end check runs, on the audio thread: the relay's drain.
    muteConnection = muteRelay.signal.connect ([this] (bool m) { fadeMute.mute.set (m); });
    // In processChat a target of 1 leads to the listen bus side and 0 to the chat bus side.
    crossfadeConnection = crossfade.changed.connect ([this] (bool c) { crossfadeRamp.retarget (c ? 1.0f : 0.0f); });
}

MixMinusStereo::~MixMinusStereo() = default;

void MixMinusStereo::prepare (std::uint64_t n)
{
    if (n == 0)
        return;

    sizeStereoBuffer (sum, n);
    for (auto& r : records)
        sizeStereoBuffer (r->buffer, n);
}

template <typename Bus>
void MixMinusStereo::fillSlots (Slot (&slots)[slotCount], const Bus& bus, MixerChannelTypeMixora excludedType,
                                bool listenedOnly) const noexcept
{
    // Each slot starts as muted silence at level 0. A channel that drops out of the subtraction
    // therefore still drives its record's stages, towards silence, instead of leaving them at
    // their last targets.
    for (auto& s : slots)
        s = { silenceBuffer, 0.0f, true };

    auto fill = [&] (Slot& slot, MixerChannelTypeMixora type, bool neverMuted) {
        const auto* strip = bus.getStrip (type);
        if (strip == nullptr || ! strip->source->subtractInMixMinusRelay.latest())
            return;
        if (listenedOnly && ! strip->listenRelay.latest())
            return;

        // The gain the strip's level stage applies: a strip passes at unity until its level is first set.
        slot = { &strip->source->dryBuffer, strip->levelControl.gainRelay.latest(), neverMuted ? false : strip->muteRelay.latest() };
    };

    // With listenedOnly the excluded channel is subtracted even while its strip is muted; the
    // extra types below follow their strips' mutes in both variants.
    fill (slots[0], excludedType, listenedOnly);

    // Slot 0 is taken, so six remain: with eight extra types, the first six fill slots 1 to 6 and
    // the last two are ignored.
    const size_t extras = std::min<size_t> (extraTypes.size(), slotCount - 1);
    for (size_t i = 0; i < extras; ++i)
        fill (slots[i + 1], extraTypes[i], false);
}

void MixMinusStereo::subtract (const Slot (&slots)[slotCount], const juce::AudioBuffer<float>& from,
                               juce::AudioBuffer<float>& output, int n) noexcept
{
    sum.clear();

    for (int i = 0; i < slotCount; ++i)
    {
        // Slot i uses record i in every block, so a channel keeps its own level and mute ramps as
        // long as its place in the list stays the same.
        auto& r = *records[(size_t) i];
        const auto& s = slots[i];

        r.level.gain.set (s.level);
        r.fadeMute.mute.set (s.mute);

        r.level.process (*s.source, r.buffer);
        r.fadeMute.process (r.buffer);
    }

    // The records' buffers into the sum a channel at a time, skipping silent ones; as in the buses,
    // the second channel adds into a cleared channel where the first copied.
    if (n > 0 && sum.getNumChannels() >= 2)
        for (int c = 0; c < 2; ++c)
            for (const auto& r : records)
                if (! r->buffer.hasBeenCleared())
                    sum.addFrom (c, 0, r->buffer, c, 0, std::min ({ n, r->buffer.getNumSamples(), sum.getNumSamples() }));

    if (output.getNumChannels() < 2 || from.getNumChannels() < 2 || sum.getNumChannels() < 2)
        return;

    // The shortest buffer sets the length: for n = 480 and a sum of 256 samples, 256 are written
    // and the rest of output stays as it was.
    n = std::min ({ n, output.getNumSamples(), from.getNumSamples(), sum.getNumSamples() });
    if (n <= 0)
        return;

    // Asking for write pointers also resets JUCE's cleared flag on output, so this waits until the
    // early returns are past.
    auto* const* out = output.getArrayOfWritePointers();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::subtract (out[c], from.getReadPointer (c), sum.getReadPointer (c), n);
}

void MixMinusStereo::applyMute (juce::AudioBuffer<float>& output) noexcept
{
    fadeMute.process (output);
}

void MixMinusStereo::processMix (const Mix& mix, MixerChannelTypeMixora excludedType, juce::AudioBuffer<float>& output,
                                 int n) noexcept
{
    muteRelay.drain();

    Slot slots[slotCount];
    fillSlots (slots, mix, excludedType, false);
    subtract (slots, mix.bus, output, n);
    applyMute (output);
}

void MixMinusStereo::processStream (const StreamMix& stream, MixerChannelTypeMixora excludedType,
                                    juce::AudioBuffer<float>& output,
                                    int n) noexcept
{
    muteRelay.drain();

    Slot slots[slotCount];
    fillSlots (slots, stream, excludedType, true);
    subtract (slots, stream.listenBus, output, n);
}

void MixMinusStereo::processChat (const juce::AudioBuffer<float>& chatBus, const juce::AudioBuffer<float>& listenBus,
                                  const juce::AudioBuffer<float>& chatOutput,
                                  const juce::AudioBuffer<float>& chatPreMute, juce::AudioBuffer<float>& output,
                                  int n) noexcept
{
    // Drained before the size checks, so a mute change arrives even when the block is then
    // skipped.
    muteRelay.drain();

    // The cast gives the list one element type, as output is the only non-const buffer. A buffer
    // with fewer than two channels ends the call with output and the ramp unchanged.
    for (const auto* b : { &chatBus, &listenBus, &chatOutput, &chatPreMute, static_cast<const juce::AudioBuffer<float>*> (&output) })
    {
        if (b->getNumChannels() < 2)
            return;
        n = std::min (n, b->getNumSamples());
    }
    if (n <= 0)
        return;

    const auto c = crossfadeRamp.coefficients();
    const float t = crossfadeRamp.audioTarget();
    // The target holds for the whole block, so its share of the recursion is computed once. With
    // c0 = 0.1, c1 = 0.9 and target 1, g goes 0, 0.1, 0.19, 0.271.
    const float k = c.c0 * t;
    auto* const* out = output.getArrayOfWritePointers();

    float g = crossfadeRamp.current;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* a = chatBus.getReadPointer (ch);
        const float* b = listenBus.getReadPointer (ch);
        const float* cc = chatOutput.getReadPointer (ch);
        const float* d = chatPreMute.getReadPointer (ch);
        // Both channels start from the same stored value and so get the same gain curve; current
        // is only written back after the second one.
        g = crossfadeRamp.current;
        for (int i = 0; i < n; ++i)
        {
            g = (g != t) ? c.c1 * g + k : g;
            // With g = 0.25, a = 0.5, cc = 0.2, b = 0.3 and d = 0.2 this gives 0.3 * 0.75 + 0.1 *
            // 0.25 = 0.25.
            out[ch][i] = (a[i] - cc[i]) * (1.0f - g) + (b[i] - d[i]) * g;
        }
    }
    crossfadeRamp.current = g;

    applyMute (output);
}
