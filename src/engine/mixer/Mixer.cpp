/*
 * Builds the mixer's routing on the message thread and computes one block of every output on the
 * audio thread. In render, device pointers are gathered into a channel table, the pads, censor
 * sound and fade envelope are generated, the input strips run, the buses sum them, and select
 * controls then fill the output pairs. Each stage reads buffers the stage before it filled, so the
 * order matters. Property handlers reach the audio side mostly by switching select controls or
 * storing atomic pointers that render loads. Nothing renders until setBlockSize has sized the work
 * buffers.
 */
#include "Mixer.h"

#include <engine/AggregateDevice.h>
#include <engine/SendEffects.h>
#include <platform/audio/RealtimeScope.h>

#include <session/EffectsPads.h>
#include <session/FilePlayer.h>
#include <session/MixerPads.h>
#include <session/MultiTrackRecorder.h>
#include <session/SoundPads.h>

#include <cmath>

namespace
{
constexpr double listenSwitchSeconds = 0.02;
// The censor switches far faster than the other selects: at 48000 Hz, 0.0001 s is 4.8 samples,
// while the 0.02 s of the listen and playback switches is 960.
constexpr double censorSwitchSeconds = 0.0001;
constexpr double playbackSwitchSeconds = 0.02;
constexpr double outputMuteSeconds = 0.02;
// Thirteen stereo pairs, channels 0 to 25. Channels 26 and 27 of the 28-entry table are kept for
// the sound pads, so device entries must stay below this bound.
constexpr int numDeviceInputChannels = 26;

SourceSelectControl::ActiveInput activeIf (bool second) noexcept
{
    return second ? SourceSelectControl::secondInput : SourceSelectControl::firstInput;
}

/** Gives a two-channel work buffer n samples; a buffer that keeps its shape keeps its storage. */
void resizeWorkBuffer (juce::AudioBuffer<float>& buffer, int channels, int n)
{
    // An unchanged shape skips setSize, so pointers into the buffer stay valid; the contents are
    // cleared either way.
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != n)
        buffer.setSize (channels, n);
    buffer.clear();
}
} // namespace

Mixer::Mixer (AudioEngineParams& params, FilePlayer& filePlayer, SoundPads& soundPads, MixerPads& mixerPads,
              EffectsPads<16>& effectsPads, MultiTrackRecorder& recorder)
    : engineParams (params),
      player (filePlayer),
      pads (soundPads),
      padActions (mixerPads),
      effects (effectsPads),
      multiTrackRecorder (recorder),
      headphone1ListenSelect (params.sampleRate, listenSwitchSeconds),
      monitorListenSelect (params.sampleRate, listenSwitchSeconds),
      chatCensorSelect (params.sampleRate, censorSwitchSeconds),
      streamCensorSelect (params.sampleRate, censorSwitchSeconds),
      usb2CensorSelect (params.sampleRate, censorSwitchSeconds),
      recordingCensorSelect (params.sampleRate, censorSwitchSeconds),
      monitorCensorSelect (params.sampleRate, censorSwitchSeconds),
      monitorPlaybackSelect (params.sampleRate, playbackSwitchSeconds),
      fadeExcludeHostRelay (mixerPads.fadeExcludesHost),
      ducker (duckerSettings),
      headphone1Level (params.sampleRate, outputMuteSeconds),
      monitorLevel (params.sampleRate, outputMuteSeconds)
{
    // These selects start on their first input and move only when a handler sets activeInput.
    for (auto& s : headphoneCensorSelect)
        s = std::make_unique<SourceSelectControl> (params.sampleRate, censorSwitchSeconds);
    for (auto& s : headphonePlaybackSelect)
        s = std::make_unique<SourceSelectControl> (params.sampleRate, playbackSwitchSeconds);
    // Render dereferences this pointer without a null check, so it must point at a real buffer
    // before the first block.
    sideChain.store (&silenceBuffer);

    ducker.setParameters (0.12f, 0.8f, 0.1f, 0.4f, 0.7f, 0.4f);
    ducker.bypassed = true;

    connections.emplace_back (params.sampleRate.changed.connect ([this] (double fs) { sampleRateChanged (fs); }));
    connections.emplace_back (params.blockSize.changed.connect ([this] (std::uint64_t n) { setBlockSize (n); }));

    // The rate may still be 0 here, in which case the meters start at 48000 until
    // sampleRateChanged supplies the real one.
    PeakMeterCell::setSampleRate (params.sampleRate.get() > 0.0 ? params.sampleRate.get() : 48000.0);
    prepareDucker();
    // The connection above fires on changes only, so a block size that is already set has to be
    // applied by hand.
    setBlockSize (params.blockSize.get());

    // No input strip is created for the stream type, so this value excludes nothing until
    // setExcludedInputs is called.
    excludedInputs.fill (MixerChannelTypeMixora::stream);

    // Type t reads channels 2t and 2t + 1: type 3 gets 6 and 7, and type 12 gets 24 and 25.
    // gatherChannels fills the table by the same rule, so the two must change together.
    for (int t = 0; t <= toIndex (MixerChannelTypeMixora::virtualPlayback); ++t)
        addInput (static_cast<MixerChannelTypeMixora> (t), 2 * t, t);
    addInput (MixerChannelTypeMixora::soundPads, 26, toIndex (MixerChannelTypeMixora::soundPads));

    // The buses are handed the inputs map, so the strips are added first and the map is complete
    // when each bus is built.
    auto stream = std::make_unique<StreamMix> (params, playbackMode, mixerPads.backChannelActive, inputs);
    // The map takes ownership. This plain pointer stays valid because no entry of buses is removed
    // or replaced afterwards.
    streamMix = stream.get();
    buses[MixTypeMixora::stream] = std::move (stream);
    for (auto mix : { MixTypeMixora::headphone1, MixTypeMixora::headphone2, MixTypeMixora::headphone3,
                      MixTypeMixora::headphone4, MixTypeMixora::chat, MixTypeMixora::usb2, MixTypeMixora::recording,
                      MixTypeMixora::monitor })
        buses[mix] = std::make_unique<Mix> (params, scratchBuffer, inputs);
    // The map iterates by key, which gives busOrder the order of the mix enumeration. The cast
    // yields null for the stream mix, so its place in mixes must not be dereferenced.
    for (auto& entry : buses)
    {
        busOrder.push_back (entry.second.get());
        mixes[static_cast<size_t> (toIndex (entry.first))] = dynamic_cast<Mix*> (entry.second.get());
    }

    meteredBus.exchange (streamMix);
    headphone1Bus.exchange (buses[MixTypeMixora::headphone1].get());
    monitorBus.exchange (buses[MixTypeMixora::monitor].get());

    for (auto& m : headphoneMixMinus)
        m = std::make_unique<MixMinusStereo> (params, silenceBuffer);
    chatMixMinus = std::make_unique<MixMinusStereo> (params, silenceBuffer);
    headphone1ListenMixMinus = std::make_unique<MixMinusStereo> (params, silenceBuffer);

    // While trash talk is on the chat application hears nothing.
    chatMixMinus->mute = mixerPads.trashTalkActive.get();
    connections.emplace_back (mixerPads.trashTalkActive.changed.connect ([this] (bool v) { chatMixMinus->mute = v; }));

    connections.emplace_back (playbackMode.changed.connect ([this] (bool v)
    {
        for (auto& s : headphonePlaybackSelect)
            s->activeInput = activeIf (v);
        monitorPlaybackSelect.activeInput = activeIf (v);
    }));
    connections.emplace_back (streamMix->anyListen.changed.connect ([this] (bool a) { refreshListenRouting (a); }));
    connections.emplace_back (streamMix->backChannel.changed.connect ([this] (bool b) { refreshBackChannel (b); }));
    connections.emplace_back (meteredMix.changed.connect ([this] (MixTypeMixora m) { storeBusPointer (meteredBus, m); }));
    connections.emplace_back (headphone1Mix.changed.connect ([this] (MixTypeMixora m) { storeBusPointer (headphone1Bus, m); }));
    // The monitor's listen routing depends on which mix it carries, so it is worked out again here
    // even though anyListen has not changed.
    connections.emplace_back (monitorMix.changed.connect ([this] (MixTypeMixora m)
    {
        storeBusPointer (monitorBus, m);
        refreshListenRouting (streamMix->anyListen.get());
    }));
    connections.emplace_back (headphone1Mute.changed.connect ([this] (bool v) { headphone1Level.mute = v; }));
    connections.emplace_back (monitorMute.changed.connect ([this] (bool v) { monitorLevel.mute = v; }));
    connections.emplace_back (muteAllInputs.changed.connect ([this] (bool v)
    {
        for (auto& entry : inputs)
            entry.second->mute = v;
    }));
    connections.emplace_back (mixerPads.duckingActive.changed.connect ([this] (bool v) { ducker.bypassed = ! v; }));
    connections.emplace_back (mixerPads.censorActive.changed.connect ([this] (bool c) { setCensor (c); }));

    // The 13 dB cut of the censor sound.
    censorFactor = static_cast<float> (std::pow (10.0, -0.65));
}

Mixer::~Mixer()
{
    // The handlers capture this, and many hang on signals of objects that outlive the mixer.
    // Disconnecting first keeps a late signal from reaching strips or buses that are being
    // destroyed, without relying on the order of the members.
    connections.clear();
}

// Creates one input strip with its meters and meter mode, and registers them under the type. Types
// up to sounds also get a voice effect chain bound to effectSlot and are given no second channel
// here; setInputStereo can add one. The others are fixed pairs and ignore effectSlot.
void Mixer::addInput (MixerChannelTypeMixora type, int firstChannel, int effectSlot)
{
    auto meters = std::make_unique<std::array<PeakMeterCell, 2>>();

    auto strip = std::make_unique<InputChannelStrip> (engineParams, silenceBuffer, fadeExcludeHostRelay, fadeEnvelope, ducker);
    strip->firstChannel = static_cast<InputSourceSlotMixora> (firstChannel);

    if (toIndex (type) <= toIndex (MixerChannelTypeMixora::sounds))
    {
        auto& settings = voiceSettings[type];
        if (settings == nullptr)
            settings = std::make_unique<VoiceEffectSettings>();
        settings->resetToDefaults();
        settings->bindToSlot (effects.getSlot (effectSlot));
        // The settings live in voiceSettings behind a unique_ptr, so their address stays the same
        // as further inputs are added.
        strip->sendEffects = std::make_unique<SendEffects> (engineParams, *settings);
        strip->sendEffects->buildChain();
        strip->installSendEffectsHook();
    }
    else
        strip->secondChannel = static_cast<InputSourceSlotMixora> (firstChannel + 1);

    // Until setDuckingSource picks another source, mic1 is the one input that is not ducked.
    strip->setDucked (type != MixerChannelTypeMixora::mic1);

    inputMeters[type] = std::move (meters);
    meterSources[type].store (1);
    inputs[type] = std::move (strip);

    // The list is rebuilt from the sorted map after each insertion, so it follows type order
    // whatever order the inputs are added in. Its raw pointers survive later insertions: strips
    // and meters are on the heap, and std::map does not move its nodes.
    inputOrder.clear();
    for (auto& entry : inputs)
        inputOrder.push_back ({ entry.first, entry.second.get(), inputMeters[entry.first].get(), &meterSources[entry.first] });
}

//==============================================================================
// Message thread

void Mixer::setAggregateDevice (AggregateDevice* device)
{
    aggregateDevice = device;
}

void Mixer::setInputLevel (MixerChannelTypeMixora input, float level)
{
    const auto it = inputs.find (input);
    if (it != inputs.end())
        it->second->level = level;
}

void Mixer::setInputStereo (MixerChannelTypeMixora input, bool stereo)
{
    // Only these types may switch between mono and stereo. The check also keeps at() from throwing
    // on a type that has no strip.
    if (toIndex (input) < 0 || toIndex (input) > toIndex (MixerChannelTypeMixora::sounds))
        return;
    auto& strip = *inputs.at (input);
    // A strip whose first channel is 4 reads 4 and 5 in stereo; in mono its second source is
    // inputSourceNone.
    strip.secondChannel = stereo ? static_cast<InputSourceSlotMixora> (strip.firstChannel.get() + 1) : inputSourceNone;
}

void Mixer::setInputEnabled (MixerChannelTypeMixora input, bool enabled)
{
    if (toIndex (input) < toIndex (MixerChannelTypeMixora::system) || toIndex (input) > toIndex (MixerChannelTypeMixora::virtualPlayback))
        return;
    inputs.at (input)->inputEnabled = enabled;
}

void Mixer::setCensorExemptOutput (int headphoneIndex)
{
    // setCensor compares this with headphone indexes 0 to 3 each time the censor switches; the
    // default of -1 matches none, so no headphone is exempt.
    censorExemptOutput = headphoneIndex;
}

void Mixer::setMeterSource (MixerChannelTypeMixora input, int mode)
{
    const auto it = meterSources.find (input);
    if (it != meterSources.end())
        it->second.store (mode);
}

std::array<PeakMeterCell, 2>* Mixer::getInputMeters (MixerChannelTypeMixora input)
{
    const auto it = inputMeters.find (input);
    return it != inputMeters.end() ? it->second.get() : nullptr;
}

MixBus* Mixer::getMix (MixTypeMixora mix) const
{
    const auto it = buses.find (mix);
    return it != buses.end() ? it->second.get() : nullptr;
}

// May store null for a mix without a bus. Render copes with that for each of the three pointers:
// headphone 1 is cleared, the monitor falls back to silence and the master meters get no bus
// signal.
void Mixer::storeBusPointer (std::atomic<MixBus*>& pointer, MixTypeMixora mix)
{
    pointer.exchange (getMix (mix));
}

// Headphone 1 moves to the listen signal whenever something is listened to. The monitor follows
// only while it carries headphone 1's mix; with any other choice it keeps its own signal.
void Mixer::refreshListenRouting (bool a)
{
    headphone1ListenSelect.activeInput = activeIf (a);
    monitorListenSelect.activeInput = activeIf (a && monitorMix.get() == MixTypeMixora::headphone1);
}

// Moves the output selects to or from the censor sound. With an exempt index of 2, switching on
// moves headphones 0, 1 and 3 and leaves 2 on its mix; switching off returns all of them. The
// outputs below the loop have no exemption.
void Mixer::setCensor (bool c)
{
    for (int i = 0; i < 4; ++i)
        headphoneCensorSelect[static_cast<size_t> (i)]->activeInput = activeIf (c && i != censorExemptOutput.get());
    for (auto* s : { &chatCensorSelect, &streamCensorSelect, &usb2CensorSelect, &recordingCensorSelect, &monitorCensorSelect })
        s->activeInput = activeIf (c);
}

// The chat mix-minus crossfades only when the back channel is on, the stream mix has a chat strip
// of kind 2 and that strip's own back channel is set. If any of these fails, crossfade is turned
// off.
void Mixer::refreshBackChannel (bool b)
{
    bool crossfade = false;
    if (b)
        if (const auto* strip = streamMix->getStrip (MixerChannelTypeMixora::chat))
            crossfade = strip->kind == 2 && strip->backChannel.get();
    chatMixMinus->crossfade = crossfade;
}

// Makes one input the ducking key and ducks all the others. The key signal is the stream mix's
// strip buffer, not the input strip's. A type that matches no input leaves every input ducked and
// the side chain silent.
void Mixer::setDuckingSource (int channelType)
{
    // Silence goes in first, so a former source's buffer does not stay connected when no input
    // matches or the stream mix has no strip for it.
    sideChain.store (&silenceBuffer);
    for (auto& entry : inputs)
    {
        const bool isSource = toIndex (entry.first) == channelType;
        entry.second->duckingKey = isSource;
        entry.second->setDucked (! isSource);
        if (isSource)
            if (auto* strip = streamMix->getStrip (entry.first))
                sideChain.store (&strip->outputBuffer);
    }
}

void Mixer::setExcludedInputs (const ExcludedInputs& list)
{
    excludedInputs = list;
    // Only the first entry, headphone 1's, is marked on the strips. Entries 1 to 3 take effect
    // through the mix-minus calls in render.
    for (auto& entry : inputs)
        entry.second->excludedInput = entry.first == list[0];
    refreshListenRouting (streamMix->anyListen.get());
}

// Tells each headphone mix-minus which further input types share the device of its excluded input.
// It compares against excludedInputs, so it has to run again after setExcludedInputs or a change
// of the device set.
void Mixer::refreshMixMinusLists()
{
    // Cleared before the device check, so without an aggregate device no list from an earlier
    // device set remains.
    for (auto& m : headphoneMixMinus)
        m->extraTypes.clear();
    headphone1ListenMixMinus->extraTypes.clear();

    if (aggregateDevice == nullptr)
        return;

    for (const auto& [slot, later] : aggregateDevice->getSlotDuplicates())
    {
        std::vector<MixerChannelTypeMixora> types;
        for (int s : later)
            types.push_back (static_cast<MixerChannelTypeMixora> (s));

        // If slot 0 has the later duplicate 2 and headphone index 1 excludes type 0, that
        // headphone's list becomes type 2. Several headphones may exclude the same slot, so the
        // loop does not stop at a match.
        for (size_t k = 0; k < 4; ++k)
            if (toIndex (excludedInputs[k]) == slot)
                headphoneMixMinus[k]->extraTypes = types;
        // Headphone 1 has a second mix-minus for the listen signal, which needs the same list.
        if (toIndex (excludedInputs[0]) == slot)
            headphone1ListenMixMinus->extraTypes = types;
    }
}

void Mixer::setBlockSize (std::uint64_t n)
{
    auto twoChannel = { &silenceBuffer, &scratchBuffer, &headphone1MixBuffer, &headphone1ListenBuffer, &playbackBuffer,
                        &soundPadsBuffer, &censorBuffer, &recordingMixBuffer };
    // A size of 0 swaps in empty buffers, which frees the memory. Render then finds a silence
    // buffer of length 0 and skips every block.
    if (n != 0)
    {
        for (auto* b : twoChannel)
            resizeWorkBuffer (*b, 2, static_cast<int> (n));
        resizeWorkBuffer (fadeEnvelope, 1, static_cast<int> (n));
        silenceBuffer.clear();
    }
    else
    {
        for (auto* b : twoChannel)
            *b = juce::AudioBuffer<float>();
        fadeEnvelope = juce::AudioBuffer<float>();
    }
    prepareDucker();
}

void Mixer::sampleRateChanged (double fs)
{
    PeakMeterCell::setSampleRate (fs);
    prepareDucker();
}

void Mixer::prepareDucker()
{
    const double fs = engineParams.sampleRate.get();
    const auto n = static_cast<int> (engineParams.blockSize.get());
    // Needs both values, and they arrive through separate signals; whichever handler runs second
    // gets past this check. Releasing the buffers with size 0 leaves the ducker's last preparation
    // in place.
    if (fs <= 0.0 || n <= 0)
        return;
    ducker.setPlayConfigDetails (2, 2, fs, n);
    ducker.prepareToPlay (fs, n);
}

//==============================================================================
// Audio thread

bool Mixer::gatherChannels (float* const* capture, float* const* render) noexcept
{
    // The channel table holds non-const pointers, hence the cast, but all unconnected channels
    // share this one buffer and writing through them would put sound into each. Taking the read
    // pointer also keeps JUCE's cleared flag, which a write pointer would drop.
    auto* silent = const_cast<float*> (silenceBuffer.getReadPointer (0));
    for (int c = 0; c < numDeviceInputChannels; ++c)
        inputChannels[static_cast<size_t> (c)] = silent;

    if (aggregateDevice != nullptr)
    {
        const auto inRange = [] (int index) { return index >= 0 && index < numPointerSlots; };

        // Consecutive input channels from first; an index outside the pointer table fails.
        const auto takeInputs = [&] (const std::vector<int>& list, int first)
        {
            // With first 4 and the list 7, 8, channel 4 takes capture[7] and channel 5 takes
            // capture[8]. Null pointers are copied as they are and caught by the scan at the end.
            for (size_t k = 0; k < list.size(); ++k)
            {
                const int c = first + static_cast<int> (k);
                if (c >= numDeviceInputChannels || ! inRange (list[k]))
                    return false;
                inputChannels[static_cast<size_t> (c)] = capture[list[k]];
            }
            return true;
        };
        // A pair of render channels; a null one fails, since the block would write through it.
        const auto takePair = [&] (const std::vector<int>& list, OutputPair pair)
        {
            // An empty list is fine and leaves the pair on the scratch buffer; a single channel
            // cannot form a pair and fails.
            if (list.size() < 2)
                return list.empty();
            if (! inRange (list[0]) || ! inRange (list[1]) || render[list[0]] == nullptr || render[list[1]] == nullptr)
                return false;
            outputChannels[pair] = { render[list[0]], render[list[1]] };
            return true;
        };

        for (const auto& [id, entry] : aggregateDevice->getIOMap())
        {
            // Ids that match none of the branches keep this value and are ignored.
            bool ok = true;
            if (id >= 0 && id <= toIndex (MixerChannelTypeMixora::sounds))
            {
                for (size_t k = 0; k < entry.inputs.size() && ok; ++k)
                    ok = inRange (entry.inputs[k]) && capture[entry.inputs[k]] != nullptr;
                ok = ok && takeInputs (entry.inputs, 2 * id);
                // The tag picks one of the four headphone pairs. With a tag outside 0 to 3 the
                // slot's outputs are not used.
                if (ok && entry.tag >= 0 && entry.tag <= 3)
                    ok = takePair (entry.outputs, static_cast<OutputPair> (headphone1Out + entry.tag));
            }
            else if (id == toIndex (MixerChannelTypeMixora::chat))
                ok = takeInputs (entry.inputs, 16) && takePair (entry.outputs, chatOut);
            else if (id >= toIndex (MixerChannelTypeMixora::system) && id <= toIndex (MixerChannelTypeMixora::virtualPlayback))
                ok = takeInputs (entry.inputs, 2 * id);
            else if (id == toIndex (MixerChannelTypeMixora::stream))
                ok = takePair (entry.outputs, streamOut);
            else if (id == toIndex (MixerChannelTypeMixora::usb2Out))
                ok = takePair (entry.outputs, usb2Out);
            else if (id == toIndex (MixerChannelTypeMixora::monitor))
                ok = takePair (entry.outputs, monitorOut);
            if (! ok)
                return false;
        }
    }

    // Only the addresses are entered here. Render fills the pad buffer after this call and before
    // the strips read it.
    inputChannels[26] = soundPadsBuffer.getWritePointer (0);
    inputChannels[27] = soundPadsBuffer.getWritePointer (1);

    for (auto* p : inputChannels)
        if (p == nullptr)
            return false;
    return true;
}

// Every failure returns before the render channels are written, so after false the caller's
// buffers hold what they held before.
bool Mixer::render (float* const* capture, float* const* renderChannels, int n)
{
    const platform::audio::RealtimeScope realtime;

    // The work buffers hold exactly one block; a block of another length (or none) is skipped.
    if (n <= 0 || n != silenceBuffer.getNumSamples())
        return false;

    scratchBuffer.setNotClear();
    // Each pair starts on the shared scratch buffer, so later stages can write all eight outputs
    // without asking whether a device is behind them. The tables are reset every block, so
    // pointers from an earlier block are not reused.
    for (auto& pair : outputChannels)
        pair = { scratchBuffer.getWritePointer (0), scratchBuffer.getWritePointer (1) };

    if (! gatherChannels (capture, renderChannels))
        return false;

    // The views refer to the caller's channels instead of copying them, so whatever is written
    // into a view below is already delivered.
    for (size_t p = 0; p < outputViews.size(); ++p)
        outputViews[p].setDataToReferTo (outputChannels[p].data(), 2, n);

    // These sources come before the strips because the pads feed channels 26 and 27 and every
    // strip was given the fade envelope at construction.
    pads.renderNextBlock (soundPadsBuffer);
    padActions.renderCensor (censorBuffer);
    padActions.processFade (fadeEnvelope);
    // The factor is 10 to the power -0.65, about 0.224, so a sample of 0.5 becomes about 0.112.
    // Applied once here, it gives every output and the master meters the same level.
    censorBuffer.applyGain (censorFactor);

    inputView.setDataToReferTo (inputChannels.data(), numInputChannels, n);
    for (auto& input : inputOrder)
        input.strip->process (inputView, n);

    for (auto* bus : busOrder)
        bus->process (n);

    // The side chain can be a strip buffer of the stream mix, so this follows the buses. The
    // strips have already run, so anything they take from the ducker comes from an earlier block.
    ducker.processBlock (*sideChain.load(), emptyMidi);

    // Any samples the player leaves unwritten are then silence and not the previous block's audio.
    playbackBuffer.clear();
    player.renderNextBlock (playbackBuffer);

    auto& headphone1 = outputViews[headphone1Out];
    // Loaded once, so the whole block uses one bus even if the message thread changes the
    // selection meanwhile.
    auto* h1Bus = headphone1Bus.load();
    // Ruling out the stream mix here is what makes the cast to Mix below valid, since all the
    // other buses were built as that type.
    if (h1Bus == streamMix)
    {
        // The stream mix has no mix-minus of its own: headphone 1 hears it whole.
        if (streamMix->bus.hasBeenCleared())
            headphone1MixBuffer.clear();
        else
            for (int c = 0; c < 2; ++c)
                headphone1MixBuffer.copyFrom (c, 0, streamMix->bus, c, 0, n);
    }
    else if (h1Bus != nullptr)
        headphoneMixMinus[0]->processMix (static_cast<const Mix&> (*h1Bus), excludedInputs[0], headphone1MixBuffer, n);
    else
        headphone1MixBuffer.clear();
    // Computed even while nothing is listened to, so both sides of the crossfade are ready when
    // the select switches.
    headphone1ListenMixMinus->processStream (*streamMix, excludedInputs[0], headphone1ListenBuffer, n);
    headphone1ListenSelect.select (headphone1MixBuffer, headphone1ListenBuffer, headphone1);

    recordingCensorSelect.select (mixes[static_cast<size_t> (toIndex (MixTypeMixora::recording))]->bus, censorBuffer, recordingMixBuffer);

    // The recorder: each input pair's channels by its track's count, then the recording mix.
    {
        int count = 0;
        const int tracks = multiTrackRecorder.getNumTracks();
        // The last track is left out because it belongs to the recording mix added below. Channels
        // are packed without gaps: tracks of 1, 2 and 0 channels yield channels 0, 2 and 3, then
        // the mix. At most 14 pairs plus the mix make 30 pointers, exactly the size of
        // recorderChannels.
        for (int j = 0; j + 1 < tracks && j < 14; ++j)
        {
            const auto channels = multiTrackRecorder.getTrack (j).numChannels.get();
            const int first = j < 13 ? 2 * j : 26;
            if (channels >= 1)
                recorderChannels[static_cast<size_t> (count++)] = inputChannels[static_cast<size_t> (first)];
            if (channels >= 2)
                recorderChannels[static_cast<size_t> (count++)] = inputChannels[static_cast<size_t> (first + 1)];
        }
        recorderChannels[static_cast<size_t> (count++)] = recordingMixBuffer.getWritePointer (0);
        recorderChannels[static_cast<size_t> (count++)] = recordingMixBuffer.getWritePointer (1);
        recorderView.setDataToReferTo (recorderChannels.data(), count, n);
        multiTrackRecorder.processBlock (recorderView);
    }

    // Must follow the buses, since by default these meters read the strips of the metered mix.
    accumulateInputMeters (n);

    {
        // The master meters show what takes over the outputs: playback first, then the censor
        // sound, then the metered bus. The playback flag is read through its relay because this is
        // the audio thread.
        const juce::AudioBuffer<float>* source = nullptr;
        if (playbackModeRelay.latest())
            source = &playbackBuffer;
        else if (padActions.getActionFlags().censor)
            source = &censorBuffer;
        else if (auto* metered = meteredBus.load())
            source = &metered->bus;
        if (source != nullptr && source->getNumChannels() >= 2)
        {
            masterMeters[0].accumulate (source->getReadPointer (0), n);
            masterMeters[1].accumulate (source->getReadPointer (1), n);
        }
    }

    auto& monitor = outputViews[monitorOut];
    auto* monBus = monitorBus.load();
    monitorListenSelect.select (monBus != nullptr ? monBus->bus : silenceBuffer, streamMix->listenBus, monitor);

    // Starts at 1 because headphone 1 was handled above with its selectable mix. Index k uses
    // mixes[k + 1], as place 0 is the stream mix: k = 1 reads headphone 2.
    for (int k = 1; k < 4; ++k)
        headphoneMixMinus[static_cast<size_t> (k)]->processMix (
            *mixes[static_cast<size_t> (k + 1)], excludedInputs[static_cast<size_t> (k)],
            outputViews[static_cast<size_t> (headphone1Out + k)], n);

    // Each select works in place on the output. Playback comes after the censor, so with both
    // active the headphone hears the recording.
    for (size_t k = 0; k < 4; ++k)
    {
        auto& out = outputViews[headphone1Out + k];
        headphoneCensorSelect[k]->select (out, censorBuffer, out);
        headphonePlaybackSelect[k]->select (out, playbackBuffer, out);
    }
    monitorCensorSelect.select (monitor, censorBuffer, monitor);
    monitorPlaybackSelect.select (monitor, playbackBuffer, monitor);

    // The mutes come last, after the playback selects, so they silence recordings and the censor
    // sound as well as the mix.
    headphone1Level.process (headphone1);
    monitorLevel.process (monitor);

    auto& chat = outputViews[chatOut];
    const auto& chatMix = *mixes[static_cast<size_t> (toIndex (MixTypeMixora::chat))];
    if (const auto* chatStrip = chatMix.getStrip (MixerChannelTypeMixora::chat))
        chatMixMinus->processChat (chatMix.bus, streamMix->listenBus, chatStrip->outputBuffer, chatStrip->preMuteBuffer, chat, n);
    // From here on the outputs have a censor select but no playback select, unlike the headphones
    // and the monitor.
    chatCensorSelect.select (chat, censorBuffer, chat);

    usb2CensorSelect.select (mixes[static_cast<size_t> (toIndex (MixTypeMixora::usb2))]->bus, censorBuffer, outputViews[usb2Out]);
    streamCensorSelect.select (streamMix->streamOutput, censorBuffer, outputViews[streamOut]);
    return true;
}

// Feeds each input's two meters from either its own strip or the matching strip of the metered
// mix, as setMeterSource chose.
void Mixer::accumulateInputMeters (int n) noexcept
{
    auto* metered = meteredBus.load();
    for (auto& input : inputOrder)
    {
        const juce::AudioBuffer<float>* source = &input.strip->outputBuffer;
        if (input.meterSource->load() == 1)
        {
            // Mode 1 does not fall back to the input strip: without a metered bus, or when that
            // bus has no strip for the type, the meter gets no samples this block.
            source = nullptr;
            if (metered != nullptr)
                if (auto* strip = metered->getStrip (input.type))
                    source = &strip->outputBuffer;
        }
        // Guards the reads below, which need two channels of at least n samples.
        if (source == nullptr || source->getNumChannels() < 2 || source->getNumSamples() < n)
            continue;
        (*input.meters)[0].accumulate (source->getReadPointer (0), n);
        (*input.meters)[1].accumulate (source->getReadPointer (1), n);
    }
}
