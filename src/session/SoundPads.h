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

private:
    static constexpr size_t numPadConnections = 9;

    void timerCallback() override;
    void setEnabled (bool shouldBeEnabled);
    void attachPad (int index, SmartPad::ModeType mode);
    void detachPad (int index);
    void updateLooping (int index);
    void updateRegion (int index);
    void onActiveChanged (int index, bool isActive);
    void refreshProgress (int index);
    void checkRegionEnd (int index, float progress);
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
