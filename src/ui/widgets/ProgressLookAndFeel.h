#pragma once

#include <sync/Property_Base.h>

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** What the progress box shows and how: texts, fonts, colours, the optional button and the two
    callbacks of the job that set it. Copied by value. */
struct ProgressLookAndFeel
{
    juce::String title;              // hidden when empty
    juce::Font titleFont;
    juce::Colour titleColour { 0x00000000 };
    juce::String message;            // hidden when empty
    juce::Font messageFont;
    juce::Colour messageColour { 0x00000000 };
    juce::Colour barBackgroundColour { 0x00000000 };
    juce::Colour barColour { 0x00000000 };
    juce::Colour backgroundColour { 0x00000000 };  // fills the box
    float cornerSize = 0.0f;         // 0: a square box
    bool showButton = false;
    juce::String buttonText;
    juce::Colour buttonTextColour { 0x00000000 };
    juce::Colour buttonColour { 0x00000000 };
    std::function<void()> onButton;  // the box's button was clicked; may be empty
    std::function<void()> onClick;   // the mouse was released on the box itself; may be empty

    /** True when everything the box shows is the same; the callbacks take no part. */
    bool looksEqual (const ProgressLookAndFeel& other) const;

    /** True when either record carries a callback: callbacks cannot be compared, so such a record is
        always taken as new. */
    bool hasCallbacks() const { return onButton != nullptr || onClick != nullptr; }
};

/** A record replaces the stored one unless both look the same and neither carries a callback. A job's
    record thus always brings its own callbacks (or none), so a box never calls into an earlier job;
    the box itself rebuilds only when the looks change. */
template <>
struct PropertyEquality<ProgressLookAndFeel>
{
    static bool equal (const ProgressLookAndFeel& a, const ProgressLookAndFeel& b)
    {
        return a.looksEqual (b) && ! a.hasCallbacks() && ! b.hasCallbacks();
    }

    static bool bindingEqual (const ProgressLookAndFeel& a, const ProgressLookAndFeel& b) { return equal (a, b); }
};
