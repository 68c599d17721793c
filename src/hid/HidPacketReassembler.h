#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** Joins console-link packets (see HidPacketiser) back into messages. The length a first packet
    announces comes from the peer: above maxMessageLength it is refused before anything is reserved.
    Bytes after a message's end in its last packet are padding and ignored, whatever they hold. */
class HidPacketReassembler
{
public:
    /** Far above any real console tree. */
    static constexpr std::uint32_t maxMessageLength = 16u * 1024u * 1024u;

    enum class Result
    {
        incomplete, // more packets needed
        complete,   // a whole message is ready: getMessage()
        broken      // the announced length is beyond the bound; nothing was kept
    };

    /** Adds the next packet (up to 255 bytes; a shorter one counts as zero-padded). */
    Result add (const void* packet, std::size_t size);

    /** The message completed by the last add. */
    const juce::MemoryBlock& getMessage() const { return message; }

    /** Forgets any half-received message. */
    void reset();

    /** Whether a message is in progress. */
    bool isInProgress() const { return expectedLength != 0; }

private:
    juce::MemoryBlock message;
    std::uint32_t expectedLength = 0; // 0: the next packet begins a message
    std::size_t collected = 0;
};
