#pragma once

#include "AudioStream.h"
#include "PlayerFades.h"

#include <sync/Property_Base.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** A transport over one owned input stream: the message thread plays, pauses, stops and seeks it; the
    audio thread pulls one block per engine cycle through renderNextBlock. A 50 ms timer on the message
    thread keeps playing (and a file player's progress) in step with what the audio thread did.

    Threads: the observables, play, pause, stop and the timer on the message thread; renderNextBlock
    on the audio thread, which touches only the transport atomics, the position, the fades and the
    stream's read side. Whatever replaces what the render reads (a stream's files or buffers, the work
    buffer) first stops the player and waits for the render to leave. */
class Player : public juce::Timer
{
public:
    /** 0: the stream replaces the block; 1: the stream is mixed into the block at gain; any other
        value: the player only advances. */
    enum RenderMode { direct = 0, mixed = 1 };

    Player (std::unique_ptr<AudioStream> stream, int renderMode, float initialGain);
    ~Player() override;

    void timerCallback() override = 0;

    /** Starts (from the top when already playing). */
    virtual void play();
    /** Stops the transport, keeping the position; waits up to about 1 s for a render to leave. */
    virtual void pause();
    /** As pause, then rewinds the stream to the start. */
    virtual void stop();

    /** Audio thread: one block. Not playing: returns at once, block untouched. Too few samples ready:
        delivers nothing and keeps the position. Otherwise by mode (direct replaces the block, mixed
        adds to it at gain, any other mode leaves it) and advances the position by the block length. */
    void renderNextBlock (juce::AudioBuffer<float>& block);

    LocalProperty<double> sampleRate { 48000.0 };     // rate of the delivered blocks
    LocalProperty<juce::uint64> blockSize { 440 };    // largest block; bind before the first render
    LocalProperty<bool> playing { false };            // message-thread mirror of the transport
    LocalProperty<float> gain { defaultGain };        // gain of the mixed mode

    /** Output samples delivered since the start. Any thread. */
    juce::uint64 getPosition() const noexcept { return position.load(); }
    bool isPlaying() const noexcept { return playingFlag.load(); }
    bool isRendering() const noexcept { return renderingFlag.load(); }
    int getRenderMode() const noexcept { return mode; }

    static constexpr float defaultGain = 0.251189f;   // -12 dB

protected:
    /** Audio thread: the stream had too few samples for a block. */
    virtual void streamStarved() {}

    /** Waits while the transport runs or a render is inside, 10 ms at a time, at most 99 times. */
    void waitForRenderToLeave();

    std::unique_ptr<AudioStream> stream;
    std::atomic<bool> playingFlag { false };
    std::atomic<bool> renderingFlag { false };
    std::atomic<juce::uint64> position { 0 };
    PlayerFades fades;

private:
    const int mode;
    juce::AudioBuffer<float> workBuffer;   // mixed mode: 2 x blockSize, sized on each blockSize change
    std::atomic<float> renderGain { defaultGain };

    JUCE_DECLARE_NON_COPYABLE (Player)
};
