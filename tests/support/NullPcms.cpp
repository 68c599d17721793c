/*
 * Writes an ALSA configuration into a fresh folder and points ALSA_CONFIG_PATH at it, so the PCM
 * names it defines can be opened in this process while the object lives. Construct it before
 * opening them. Each test card has its own control file there, through which inject passes
 * commands.
 */
#include "NullPcms.h"

#include "PrivateUserSession.h"

#include <cstdlib>

namespace testsupport
{
NullPcms::NullPcms()
{
    const auto* session = PrivateUserSession::current();
    const auto parent = session != nullptr ? session->getTemporaryFolder() : juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Picks a name not yet in use, so a second object under the same parent gets a folder of its
    // own.
    folder = parent.getNonexistentChildFile ("pcms", {}, false);
    folder.createDirectory();

    const auto quoted = [this] (const juce::String& n) { return "\"" + file (n.toRawUTF8()).getFullPathName() + "\""; };
    // For "mixora_sink" with no extra text this gives a PCM of type mixora_fault whose control
    // file is mixora_sink.control in the folder.
    const auto testCard = [&] (const juce::String& name, const juce::String& extra) {
        return "pcm." + name + " { type mixora_fault control " + quoted (name + ".control") + extra + " }\n";
    };
    const juce::String config = "pcm_type.mixora_fault { lib \"" MIXORA_FAULT_PCM_PLUGIN "\" }\n"
                                + testCard ("mixora_render", " file " + quoted ("out.raw") + " limit " + juce::String (renderFileLimit))
                                + testCard ("mixora_sink", {}) + testCard ("mixora_source", {})
                                + "pcm.mixora_capture { type file slave.pcm { type null } format raw file \"/dev/null\" infile "
                                + quoted ("in.raw") + " }\n";
    const auto configFile = file ("asound.conf");
    configFile.replaceWithText (config);
    ::setenv ("ALSA_CONFIG_PATH", configFile.getFullPathName().toRawUTF8(), 1);
}

NullPcms::~NullPcms()
{
    ::unsetenv ("ALSA_CONFIG_PATH");
    folder.deleteRecursively();
}

void NullPcms::inject (const char* pcm, Fault fault)
{
    // Written whole and renamed in, so a card never reads half a line.
    const auto control = file ((juce::String (pcm) + ".control").toRawUTF8());
    const auto next = control.getSiblingFile (control.getFileName() + ".new");
    // The rising number makes each command differ from the last: two xruns in a row are written as
    // "1 xrun" and "2 xrun".
    next.replaceWithText (juce::String (++serial) + (fault == Fault::xrun ? " xrun" : fault == Fault::xrunWhileWaiting ? " xrun-wait" : " gone"));
    next.moveFileTo (control);
}
} // namespace testsupport
