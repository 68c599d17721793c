#pragma once

#include "FilePlayer.h"
#include "SmartPads.h"

#include <engine/AudioEngineParams.h>

#include <array>
#include <memory>

/** The sound pads: one file player per pad, all reading on the "SoundPads" thread and mixed at -12 dB
    into one bus that the mixer pulls once per block. Each sound pad's player follows the pad: its file,
    its looping (`loop`, unless the pad is one shot) and its play region; engaging plays (from the
    region start when the player is at or before it), disengaging stops (when the pad restarts: `replay`
    or one shot) or pauses. A player that ends by itself disengages its pad. A 200 ms timer shows the
    players' positions on the pads of the selected bank and ends them at their region end.

    Works only while `enabled` is true (the pads are played by this program). A pad whose file cannot
    be read stays silent and disengaged. Threads: everything on the message thread except
    renderNextBlock, which runs on the audio thread and touches only the players' render side. */
class SoundPads : private juce::Timer
{
public:
    SoundPads (SmartPads& pads, juce::AudioFormatManager& formats, AudioEngineParams& params);
    ~SoundPads() override;

    /** Audio thread: clears block, then adds every playing pad's sound into it. */
    void renderNextBlock (juce::AudioBuffer<float>& block) noexcept;

    /** The player of a pad, 0 to 63. */
    FilePlayer& getPlayer (int index) noexcept;

    LocalProperty<bool> enabled { false };   // set by the engine: true while this program plays the pads

    // The reactions to one pad, which enabling connects for every pad; the pad's pressed state is its
    // `active` (engaged) value.

    /** Follows the pad's settings while mode is sound (and only then), its player taking them at once. */
    void connectPad (int index, SmartPad::ModeType mode);
    /** Drops the pad's reactions and stops its player. */
    void releasePad (int index);
    /** The player loops when the pad's `loop` is set and it is not one shot. */
    void updateLoop (int index);
    /** The player's play region and fades from the pad's four points, for a sound pad. */
    void updatePoints (int index);
    /** Plays, stops or pauses the pad's player as the pad engages or lets go. */
    void onPressed (int index, bool pressed);
    /** The player's playing state becomes the pad's pressed state: a sound that ends lets go of its pad. */
    void onPlayerPlaying (int index, bool playing);
    /** Ends the sound at its region end (or starts it over there when it loops). */
    void onProgress (int index, float progress);

private:
    static constexpr size_t numPadConnections = 9;

    void timerCallback() override;
    void setEnabled (bool shouldBeEnabled);
    void refreshProgress (int index);
    void setSampleRate (double rate);
    void setBlockSize (juce::uint64 size);

    /** The pad at index when the model has it (not the shared default pad). */
    SmartPad* padAt (int index);

    SmartPads& model;
    juce::TimeSliceThread thread { "SoundPads" };
    std::array<std::unique_ptr<FilePlayer>, (size_t) SmartPads::numPads> players;

    // Per pad while it is a sound pad: loop, press mode, active, replay, file and the four region points.
    std::array<std::array<sigslot::scoped_connection, (size_t) SmartPads::numPads>, numPadConnections> padConnections;
    // Per pad while enabled: the player's playing state, the pad's mode (before, changed), its progress.
    std::array<std::array<sigslot::scoped_connection, (size_t) SmartPads::numPads>, 4> enabledConnections;
    std::array<sigslot::scoped_connection, 4> ownConnections;   // rate, block size, selected bank, enabled

    // The file each pad last failed to play, so a broken file is reported once.
    std::array<juce::String, (size_t) SmartPads::numPads> reportedFailures;

    JUCE_DECLARE_NON_COPYABLE (SoundPads)
};
