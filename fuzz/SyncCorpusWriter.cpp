// Writes the seed corpus of the sync fuzz target: messages that JUCE's own ValueTreeSynchroniser
// sends for real edits of the fuzz target's console tree, framed as the target reads them.
#include "SyncFuzzConsole.h"

#include <iostream>
#include <limits>

namespace
{
using namespace syncfuzz;

// The base class listens to the tree from construction on, so edits made before a Recorder exists
// are not captured. It calls stateChanged synchronously for each edit, and the frames pile up in
// edit order.
struct Recorder : juce::ValueTreeSynchroniser
{
    explicit Recorder (const juce::ValueTree& t) : juce::ValueTreeSynchroniser (t) {}
    void stateChanged (const void* d, size_t n) override { appendFramed (out, d, n); }
    juce::MemoryOutputStream out;
};

void write (const juce::File& folder, const juce::String& seedName, const juce::MemoryBlock& bytes)
{
    folder.getChildFile (seedName).replaceWithData (bytes.getData(), bytes.getSize());
}

// The double comes first, then the bool, each with the type marker and length that var
// serialisation adds. The block goes into the request property, which the fuzz target's progress
// signal is bound to.
juce::MemoryBlock payload (double value, bool flag)
{
    juce::MemoryOutputStream m;
    juce::var (value).writeToStream (m);
    juce::var (flag).writeToStream (m);
    return m.getMemoryBlock();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: sync_corpus_writer <corpus folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    {
        // Each seed starts from a fresh tree equal to the one the target loads first, so the child
        // indexes inside the messages match.
        auto console = makeConsole();
        Recorder r (console);
        r.sendFullSyncCallback();
        write (folder, "full_sync", r.out.getMemoryBlock());
    }
    {
        auto console = makeConsole();
        Recorder r (console);
        // Child 1 is the channel the target's secondFader follows, so its value goes from 0.25 to
        // 0.75.
        auto channel = console.getChildWithName (MIXER).getChild (1);
        channel.setProperty (fader, 0.75, nullptr);
        channel.setProperty (name, juce::String::fromUTF8 ("Kan\xc3\xa4l"), nullptr);
        channel.setProperty ("mute", true, nullptr);
        // The cast applies before the shift, giving 1099511627776, which needs the 64-bit integer
        // form of var.
        channel.setProperty ("count", (juce::int64) 1 << 40, nullptr);
        channel.removeProperty (name, nullptr);
        console.getChildWithName (MIXER).setProperty ("colour", "FF 80 00 ff", nullptr);
        console.getChildWithName (MIXER).setProperty (request, payload (0.5, true), nullptr);
        console.getChildWithName (MIXER).setProperty ("list", juce::Array<juce::var> { 1, "two", 3.0 }, nullptr);
        write (folder, "property_changes", r.out.getMemoryBlock());
    }
    {
        auto console = makeConsole();
        Recorder r (console);
        auto mixer = console.getChildWithName (MIXER);
        auto pads = console.getChildWithName (PADS);

        // With the three channels already there this makes nine, so child 8, the target's
        // ninthFader, appears with 0.8. The fader is set before appending, so one child-added
        // message carries both.
        for (int i = 3; i < 9; ++i)
        {
            juce::ValueTree channel (CHANNEL);
            channel.setProperty (fader, 0.1 * i, nullptr);
            mixer.appendChild (channel, nullptr);
        }

        juce::ValueTree pad (PAD);
        pad.setProperty (padIdx, 9, nullptr);
        pads.appendChild (pad, nullptr);
        // The pads' indexes are 0, 2, 4, 9 here. The edit makes the first 3.0, a double where an
        // int was; the move gives 2, 4, 3.0, 9 and the removal leaves 2, 3.0, 9.
        pads.getChild (0).setProperty (padIdx, 3.0, nullptr);
        pads.moveChild (0, 2, nullptr);
        pads.removeChild (1, nullptr);
        // Every later channel shifts down by one, so position 8 is empty again.
        mixer.removeChild (0, nullptr);
        write (folder, "structure_changes", r.out.getMemoryBlock());
    }
    {
        // Colours arrive as text; a console that sends a number, and one that is no number at all,
        // must still read as a defined colour.
        auto console = makeConsole();
        Recorder r (console);
        auto mixer = console.getChildWithName (MIXER);
        for (const double d : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 1.0e300, -5.5, 4294967295.0 })
            mixer.setProperty ("colour", d, nullptr);
        write (folder, "colour_numbers", r.out.getMemoryBlock());
    }
    {
        auto console = makeConsole();
        Recorder r (console);
        // The synchroniser does not send these bytes itself, so they are framed by hand.
        const uint8_t fullSyncRequest[] { 0xAD, 0x10, 0xA7, 0xB0 };
        appendFramed (r.out, fullSyncRequest, sizeof (fullSyncRequest));
        console.getChildWithName (PADS).removeAllChildren (nullptr);
        r.sendFullSyncCallback();
        // A whole console nested under PADS arrives as one child-added message, right after a full
        // sync in which PADS was empty.
        console.getChildWithName (PADS).appendChild (makeConsole(), nullptr);
        write (folder, "request_and_resync", r.out.getMemoryBlock());
    }

    return 0;
}
