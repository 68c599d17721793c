#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <vector>

namespace platform::audio
{
/** One sound card as sysfs shows it. */
struct SoundCard
{
    /** The card's number: "hw:N". */
    int number = -1;
    /** Canonical sysfs path of the node the card's driver is bound to (for a USB card, the USB
        interface); the key by which the card is found again. */
    juce::String node;

    bool operator== (const SoundCard&) const = default;
};

/** The sound cards of a sysfs tree. The root is a parameter so a captured copy of sysfs can stand in. */
class SoundCardTree
{
public:
    explicit SoundCardTree (std::filesystem::path sysfsRoot = "/sys");

    /** Every card in card-number order; a card whose node cannot be resolved is left out. */
    std::vector<SoundCard> listCards() const;

    /** The USB device (the folder that carries idVendor) that holds node, node itself included; empty
        when node is not inside the tree or on no USB device. */
    std::filesystem::path usbDeviceOf (const std::filesystem::path& node) const;

    /** Whether path is folder or lies inside it, compared by whole path components. */
    static bool isWithin (const std::filesystem::path& path, const std::filesystem::path& folder);

private:
    std::filesystem::path root;
};
} // namespace platform::audio
