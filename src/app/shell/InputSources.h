#pragma once

#include <session/ChannelUID.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

class HidDevices;

/** Turns the connected devices into the input sources that the channel views offer, and names and
    colours them. A source's inputChannelBitmap is 1, or the channel mask of a multi-input device.
    No state. Message thread. */
namespace InputSources
{
/** The channel masks of the multi-input devices. */
enum ChannelMask : std::uint32_t
{
    microphone = 1,
    headset = 2,
    wireless = 4,
    sounds = 24,
    hdmi = 96,
    secondUsbPort = 384
};

/** The sources of every present device, in device id order; devices needing a firmware update only
    when includeNeedingUpdate is set. */
std::vector<ChannelUID> listAvailableSources (HidDevices& registry, bool includeNeedingUpdate);

/** What the views call a source; empty when the registry no longer knows the device. */
juce::String getSourceDisplayName (HidDevices& registry, const ChannelUID& source, std::uint16_t productId);

/** A wireless kit's family name with " TX1" (type 1) or " TX2". */
juce::String getWirelessProductName (std::uint32_t sourceType, std::uint16_t productId);

/** The colour of a channel mask; transparent black for any other value. */
juce::Colour getChannelMaskColour (std::uint32_t mask);

/** The word a channel mask shows; empty for any other value. */
juce::String getChannelMaskWord (std::uint32_t mask);
} // namespace InputSources
