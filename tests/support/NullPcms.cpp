#include "NullPcms.h"

#include <cstdlib>

namespace testsupport
{
NullPcms::NullPcms()
{
    folder.createDirectory();
    const auto path = [this] (const char* n) { return file (n).getFullPathName(); };
    const juce::String config = "pcm.mixora_render { type file slave.pcm { type null } format raw file \"" + path ("out.raw") + "\" }\n"
                                "pcm.mixora_capture { type file slave.pcm { type null } format raw file \"/dev/null\" infile \"" + path ("in.raw") + "\" }\n"
                                "pcm.mixora_sink { type file slave.pcm { type null } format raw file \"/dev/null\" }\n";
    const auto configFile = file ("asound.conf");
    configFile.replaceWithText (config);
    ::setenv ("ALSA_CONFIG_PATH", configFile.getFullPathName().toRawUTF8(), 1);
}

NullPcms::~NullPcms()
{
    ::unsetenv ("ALSA_CONFIG_PATH");
    folder.deleteRecursively();
}
} // namespace testsupport
