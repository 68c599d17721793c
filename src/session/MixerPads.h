#pragma once

#include "FilePlayer.h"
#include "MemoryPlayer.h"
#include "SmartPads.h"

#include <engine/AudioEngineParams.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

/** The mixer-action pads: turns the engaged pads of each action into what the mixer applies once per
    block. Censor plays the built-in beep or the newest censor pad's own file; trash talk, back channel
    and ducking are flags; fade in/out ramps a gain from 1 to 0 while a fade pad is engaged and back
    when none is. For each action the pads are kept in the order they engaged; the newest decides.
    Choosing an action gives the pad that action's trigger mode and fade times.

    Threads: pad reactions, the action results and the fade times on the message thread; renderCensor
    and processFade on the audio thread, which only touch the players' render side and the fade's
    atomics, and take no lock. `fadeActive` is worked out on the audio thread and handed to the message
    thread through a change counter that a message-thread timer polls, so its signals fire there, once
    per change. The "MixerPads" thread reads the censor file. */
class MixerPads
{
public:
    MixerPads (SmartPads& pads, juce::AudioFormatManager& formats, AudioEngineParams& params);
    ~MixerPads();

    /** Audio thread: clears buffer, then the censor sound that plays (beep or file) replaces it. */
    void renderCensor (juce::AudioBuffer<float>& buffer) noexcept;

    /** Audio thread: one fade gain per sample into channel 0 of gains. */
    void processFade (juce::AudioBuffer<float>& gains) noexcept;

    LocalProperty<bool> trashTalkActive { false };
    LocalProperty<bool> censorActive { false };
    LocalProperty<bool> duckingActive { false };
    LocalProperty<bool> fadeExcludesHost { false };   // the newest fade pad leaves the host microphone alone
    LocalProperty<bool> backChannelActive { false };
    LocalProperty<bool> fadeActive { false };          // the fade gain is below 1; set on the message thread only

    /** The five action flags as the audio thread reads them. */
    struct ActionFlags
    {
        bool censor = false, trashTalk = false, backChannel = false, ducking = false, fadeExcludesHost = false;
    };

    /** Any thread: the flags as the message thread last set them. */
    ActionFlags getActionFlags() const noexcept;

    /** One period of the built-in censor tone (1 kHz at 48 kHz), values n / 32768. */
    static const std::array<float, 48>& beepTable() noexcept;

    /** The fade's level, 2 at full gain and 1 at silence (gain = (level - 1)^2). Any thread. */
    double getFadeLevel() const noexcept { return fade.level.load(); }

    FilePlayer& getCensorFilePlayer() noexcept { return censorFilePlayer; }
    MemoryPlayer& getBeepPlayer() noexcept { return beepPlayer; }

private:
    static constexpr int numActions = 5;

    /** The engaged pads of one action, oldest first, and what recomputes its result. */
    struct ActionGroup
    {
        std::function<void (std::vector<int>&)> handler;
        std::vector<int> activePads;
    };

    /** The fade gain's state: the message thread sets the times and the state (fading in or out), the
        audio thread moves the level and reaches the end states. */
    struct FadeProcessor
    {
        enum State : int { idle = 0, fadingIn = 1, fadingOut = 2, fullyOn = 3, fullyOff = 4 };

        LocalProperty<int> fadeInMs { 0 };
        LocalProperty<int> fadeOutMs { 0 };
        std::atomic<int> state { idle };          // message thread sets 1 or 2; the audio thread 3 or 4
        // Double precision: a factor rounded to a float shortens a 3 s fade by some 440 samples.
        std::atomic<double> level { 2.0 };         // audio thread writes
        std::atomic<double> inFactor { 1.0 };      // message thread writes
        std::atomic<double> outFactor { 1.0 };
    };

    /** Polls the audio thread's count of fadeActive changes on the message thread. */
    class FadeActivePoll : private juce::Timer
    {
    public:
        explicit FadeActivePoll (MixerPads& o) : owner (o) { startTimer (10); }
        ~FadeActivePoll() override { stopTimer(); }

    private:
        void timerCallback() override { owner.takeFadeActiveChanges(); }
        MixerPads& owner;
    };

    void attachPad (int index, SmartPad::ModeType mode, bool giveDefaults);
    void detachPad (int index);
    void leaveGroup (int index);
    void onActiveChanged (int index, bool isActive);
    void applyActionDefaults (int index);
    ActionGroup* groupOf (SmartPad& pad) noexcept;
    static bool removeFrom (ActionGroup& group, int index);

    void onCensor (std::vector<int>& pads);
    void onTrashTalk (std::vector<int>& pads);
    void onBackChannel (std::vector<int>& pads);
    void onFadeInOut (std::vector<int>& pads);
    void onDucking (std::vector<int>& pads);

    void setSampleRate (double rate);
    void setBlockSize (juce::uint64 size);
    void updateInFactor();
    void updateOutFactor();
    void takeFadeActiveChanges();

    SmartPad* padAt (int index);

    SmartPads& model;
    AudioEngineParams& engineParams;
    juce::TimeSliceThread thread { "MixerPads" };
    FilePlayer censorFilePlayer;
    MemoryPlayer beepPlayer;
    std::array<ActionGroup, numActions> groups;
    FadeProcessor fade;

    // The audio thread counts each change of (level < 2); the message thread turns each into a set.
    std::atomic<juce::uint32> fadeActiveChanges { 0 };
    bool fadeActiveHanded = false;             // audio thread only
    juce::uint32 fadeActiveChangesSeen = 0;    // message thread only

    // Per pad while it is a mixer-action pad: its action's before and changed signals, and `active`.
    std::array<std::array<sigslot::scoped_connection, (size_t) SmartPads::numPads>, 3> padConnections;
    // Per pad for the object's life: its mode's before and changed signals.
    std::array<std::array<sigslot::scoped_connection, (size_t) SmartPads::numPads>, 2> modeConnections;
    std::array<sigslot::scoped_connection, 4> ownConnections;   // rate, block size, fade times

    // Mirrors of the five flags for the audio thread, stored by the message thread when they change.
    std::array<std::atomic<bool>, 5> flagMirrors {};
    std::array<sigslot::scoped_connection, 5> flagConnections;

    FadeActivePoll fadeActivePoll { *this };

    JUCE_DECLARE_NON_COPYABLE (MixerPads)
};
