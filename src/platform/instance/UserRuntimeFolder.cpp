#include "UserRuntimeFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::instance
{
juce::File userRuntimeFolder()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0)
    {
        const juce::File dir (juce::String::fromUTF8 (runtime));
        if (dir.isDirectory())
            return dir;
    }

    // /tmp is shared by every user: anyone could have made the folder first, so it counts only when
    // it is a real folder (no link) owned by us.
    const auto dir = juce::File ("/tmp").getChildFile ("mixora-" + juce::String (static_cast<int> (::getuid())));
    const auto path = dir.getFullPathName().toRawUTF8();
    ::mkdir (path, 0700);

    struct stat st {};
    if (::lstat (path, &st) != 0 || ! S_ISDIR (st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0)
        return {};

    return dir;
}
} // namespace platform::instance
