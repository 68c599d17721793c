// The console tree that the sync fuzz target starts from, shared with the seed writer so that the
// seeds' change messages land on real nodes.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace syncfuzz
{
inline const juce::Identifier CONSOLE ("CONSOLE"), MIXER ("MIXER"), CHANNEL ("CHANNEL"), PADS ("PADS"), PAD ("PAD"),
    fader ("fader"), name ("name"), padIdx ("padIdx"), request ("request");

inline juce::ValueTree makeConsole()
{
    juce::ValueTree console (CONSOLE);
    juce::ValueTree mixer (MIXER);
    juce::ValueTree pads (PADS);
    console.appendChild (mixer, nullptr);
    console.appendChild (pads, nullptr);

    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree channel (CHANNEL);
        channel.setProperty (fader, 0.25 * i, nullptr);
        channel.setProperty (name, "Channel " + juce::String (i), nullptr);
        mixer.appendChild (channel, nullptr);

        juce::ValueTree pad (PAD);
        pad.setProperty (padIdx, i * 2, nullptr);
        pad.setProperty (name, "Pad " + juce::String (i), nullptr);
        pads.appendChild (pad, nullptr);
    }

    return console;
}

/** Each message of a fuzz input is a 16-bit little-endian length followed by its bytes. */
inline void appendFramed (juce::MemoryOutputStream& out, const void* data, size_t size)
{
    out.writeShort ((short) (uint16_t) size);
    out.write (data, size);
}
} // namespace syncfuzz
