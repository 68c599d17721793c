#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The small pictures of the channel-assignment window's tiles and channel slots, drawn as SVG at
    their own view boxes. Black in a picture is the colour a view may replace. A new drawable at each
    call. No state. Message thread. */
namespace AssignmentIcons
{
/** The badge of a wireless kit's first (firstInput) or second transmitter, 33 x 18. */
std::unique_ptr<juce::Drawable> wirelessInputBadge (bool firstInput);
/** The badge of the two-input microphone's first (24 x 18) or second (25 x 18) input. */
std::unique_ptr<juce::Drawable> twoInputBadge (bool firstInput);
/** A transmitter that is unpaired, pairing or disconnected, 29 x 29. */
std::unique_ptr<juce::Drawable> pairing();
/** The generic audio device, white, 33 x 31. */
std::unique_ptr<juce::Drawable> genericAudioDevice();
/** The brand wordmark, white, 61 x 7. */
std::unique_ptr<juce::Drawable> wordmark();
/** The plus of an empty channel slot, 21 x 21. */
std::unique_ptr<juce::Drawable> plus();
/** The headphone beside a slot's headphone number, 18 x 17. */
std::unique_ptr<juce::Drawable> headphone();
/** The colour wheel of a slot's colour button, 28 x 28. */
std::unique_ptr<juce::Drawable> colourWheel();
} // namespace AssignmentIcons
