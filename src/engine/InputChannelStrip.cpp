/*
 * Level, mute, enable and suspend all end in one gain target, so every such change is smoothed by
 * the same ramp. Per block, process picks the capture channels, writes the levelled signal to
 * dryBuffer, copies it to outputBuffer and lets effects, ducking and the fade envelope work on
 * that copy alone. The buffers are resized whenever the engine's block size changes.
 */
#include "InputChannelStrip.h"

#include "SendEffects.h"
#include "StereoBufferSize.h"
#include "StereoDucker.h"

InputChannelStrip::InputChannelStrip (AudioEngineParams& params, const juce::AudioBuffer<float>& silenceBuffer,
                                      const ParameterRelay<bool>& fadeExcludeHost,
                                      const juce::AudioBuffer<float>& fadeEnvelope, StereoDucker& ducker)
    : gainRamp (params.sampleRate, 1.0f),
      silence (&silenceBuffer),
      excludeHost (&fadeExcludeHost),
      envelope (&fadeEnvelope),
      duckerPtr (&ducker)
{
    levelConnection = level.changed.connect ([this] (float) { refreshGain(); });
    muteConnection = mute.changed.connect ([this] (bool) { refreshGain(); });
    enabledConnection = inputEnabled.changed.connect ([this] (bool) { refreshGain(); });
    suspendConnection = suspend.connect ([this] (bool v) { onSuspend (v); });
    blockConnection = params.blockSize.changed.connect ([this] (std::uint64_t n) { prepare (n); });
    // Sized for the present block too, so a strip made while the clock is configured is usable at once.
    prepare (params.blockSize.value);
}

InputChannelStrip::~InputChannelStrip()
{
    // Ends the hold before the members go, since its callback sends suspend.
    stopTimer();
}

void InputChannelStrip::refreshGain()
{
    // Any one of the three conditions silences the input. The level property keeps its value, so
    // lifting the last condition brings the old level back.
    const float t = mute.value || suspended || ! inputEnabled.value ? 0.0f : level.value;
    gainRamp.retarget (t);
}

void InputChannelStrip::onSuspend (bool v)
{
    suspended = v;
    // Another true during the hold starts the 3000 ms again.
    if (v)
        startTimer (3000);
    else
        stopTimer();

    refreshGain();
}

void InputChannelStrip::timerCallback()
{
    // Sent through the signal rather than by calling onSuspend, so other listeners also hear the
    // end. onSuspend then stops the timer, which would otherwise fire every 3000 ms.
    suspend (false);
}

void InputChannelStrip::prepare (std::uint64_t n)
{
    for (auto* b : { &dryBuffer, &outputBuffer })
    {
        if (n == 0)
            b->setSize (0, 0);
        else
            sizeStereoBuffer (*b, n);
    }
}

void InputChannelStrip::setDucked (bool duck)
{
    if (duck)
        duckingHook = [this] { duckerPtr->applyGain (outputBuffer); };
    else
        duckingHook = [] {};
}

void InputChannelStrip::installSendEffectsHook()
{
    // sendEffects is looked up at each call, not captured, so it must stay set while the hook is
    // installed.
    sendEffectsHook = [this] { sendEffects->process (outputBuffer, false); };
}

void InputChannelStrip::process (const juce::AudioBuffer<float>& capture, int n) noexcept
{
    if (dryBuffer.getNumChannels() < 2)
        return;   // released: nothing to write into until the next prepare

    // n shrinks to the shortest buffer involved, here and again below, so no read or write passes
    // an end.
    n = std::min (n, dryBuffer.getNumSamples());

    // A slot outside the capture array reads silence, as a missing channel does.
    auto channel = [&] (InputSourceSlotMixora slot) -> const float* {
        return slot >= 0 && slot < capture.getNumChannels() ? capture.getReadPointer (slot) : nullptr;
    };

    const float* left = channel (firstChannel.value);
    const float* right = channel (secondChannel.value);
    if (left == nullptr && right == nullptr)
    {
        if (silence->getNumChannels() < 1)
            return;
        n = std::min (n, silence->getNumSamples());
        left = right = silence->getReadPointer (0);
    }
    else
    {
        n = std::min (n, capture.getNumSamples());
        // A single present channel feeds both sides, which makes a mono input sound in the centre.
        if (left == nullptr)
            left = right;
        else if (right == nullptr)
            right = left;
    }

    auto* const* dry = dryBuffer.getArrayOfWritePointers();
    gainRamp.ramp (left, right, dry[0], dry[1], n);

    // Effects get a copy because mix-minus outputs subtract the dry signal, which must stay free
    // of them.
    for (int c = 0; c < 2; ++c)
        outputBuffer.copyFrom (c, 0, dry[c], n);

    // Ducking follows the effects, so it also lowers whatever they add.
    sendEffectsHook();
    duckingHook();

    // The fade is skipped only when this input is the ducking key and the host is excluded from
    // fades; all other inputs follow it.
    if (! (duckingKey.value && excludeHost->latest()))
    {
        const int m = std::min (outputBuffer.getNumSamples(), envelope->getNumSamples());
        if (envelope->getNumChannels() > 0 && m > 0)
        {
            const float* e = envelope->getReadPointer (0);
            auto* const* out = outputBuffer.getArrayOfWritePointers();
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::multiply (out[c], e, m);
        }
    }
}
