#pragma once

#include "SmartPad.h"

#include <array>

/** The 64-pad model: the pads by index, the visible range, the selected bank and the flag that turns
    the pad shortcut keys off. Message thread only. */
class SmartPads
{
public:
    static constexpr int numPads = 64;

    /** Which pads the bank shows: pad index = bank x padsPerBank + position in the bank. */
    struct RangeInfo
    {
        int totalPads = numPads;
        int padsPerBank = 8;
        int first = 0;
        int last = 7;

        bool operator== (const RangeInfo&) const = default;
    };

    SmartPads() = default;
    virtual ~SmartPads() = default;

    /** The pad with that index, or a shared default pad for -1 or an index out of range. */
    SmartPad& getPad (int index);

    LocalProperty<RangeInfo> range;
    LocalProperty<int> bank { 0 };
    LocalProperty<bool> keysDisabled { false };   // true: the shortcut keys press nothing

private:
    std::array<SmartPad, numPads> pads;

    JUCE_DECLARE_NON_COPYABLE (SmartPads)
};
