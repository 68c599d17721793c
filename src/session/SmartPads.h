#pragma once

#include "PadFolders.h"
#include "SmartPad.h"

#include <juce_events/juce_events.h>

#include <array>
#include <memory>
#include <vector>

/** The 64 smart pads and the model-wide state: the sync state the pad bank shows, the bank range and
    the selected bank, the pad being edited, the colour palette. Keeps each pad's name, first effect
    input and live state consistent with its kind, and asks the console to remount its pad storage
    after a pad's files were discarded. Message thread only. */
class SmartPads
{
public:
    static constexpr int numPads = 64;

    enum class StateType : int { ready = 0, syncing = 1, mounting = 2 };

    /** Which pads the bank shows: pad b x padsPerBank + i is position i of bank b. */
    struct RangeInfo
    {
        int numPads = SmartPads::numPads;
        int padsPerBank = 8;
        int firstBank = 0;
        int lastBank = 7;

        bool operator== (const RangeInfo&) const = default;
    };

    SmartPads();
    virtual ~SmartPads();

    /** The pad at index for 0 <= index < range's numPads; any other index (-1: no pad) gives one
        shared default pad, which the model never resets. */
    SmartPad& getPad (int index);

    /** A quiet reset of every pad. */
    void resetAll();

    /** Every pad's saved members, all 64 whatever the range: the pads file's records. */
    void toData (std::array<SmartPadData, numPads>& data) const;
    /** Sets every pad from its record, as SmartPad::fromData does. */
    void fromData (const std::array<SmartPadData, numPads>& data);

    /** Recomputes pad index's name from its kind, its file and how many pads share its kind. */
    void updateName (int index);

    LocalProperty<StateType> state { StateType::ready };   // work of the console link; the bank shows it
    LocalProperty<bool> banksLocked { false };              // the console locks the bank; the shortcut keys press nothing
    LocalProperty<bool> remountPadStorage { false };        // asks the console to remount its pad storage
    LocalProperty<RangeInfo> range;
    LocalProperty<int> selectedBank { 0 };
    LocalProperty<bool> bankViewFlag { false };             // the pad bank repaints when it changes
    LocalProperty<int> selectedPad { -1 };                  // the pad whose editor is open, -1 none
    LocalProperty<std::vector<juce::Colour>> palette;

    /** The folders whose files a non-quiet pad reset may delete; set by the owner. */
    PadFolders padFolders;

protected:
    std::array<std::unique_ptr<SmartPad>, numPads> pads;

private:
    /** Remount requests due at given times of the millisecond counter; each one sets the flag when
        its time comes. Owned by the model, so none outlives it. */
    class RemountRequests : private juce::Timer
    {
    public:
        explicit RemountRequests (LocalProperty<bool>& flag) : remount (flag) {}
        ~RemountRequests() override { stopTimer(); }

        /** One more request, delayMs from now. */
        void add (int delayMs);

    private:
        void timerCallback() override;
        void schedule();

        LocalProperty<bool>& remount;
        std::vector<juce::uint32> due;   // ascending
    };

    void connectReactions (int index);
    int countPadsOfMode (SmartPad::ModeType kind) const;

    std::vector<sigslot::scoped_connection> reactions;
    RemountRequests remountRequests { remountPadStorage };

    JUCE_DECLARE_NON_COPYABLE (SmartPads)
};
