#include "PrivateCacheFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::cache
{
namespace
{
bool isPlainName (const juce::String& part)
{
    return part.isNotEmpty() && part != "." && part != ".." && ! part.containsChar ('/') && ! part.containsChar (0);
}

// A folder that another user could swap or fill is as good as none: the check goes by the entry
// itself (lstat), so a link never counts, whatever it points to.
bool isOwnPrivateFolder (const char* path)
{
    struct stat st {};
    return ::lstat (path, &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

juce::File userCacheFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});

    if (juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    return juce::File ("~/.cache");
}

juce::File openPrivateCacheFolder (const juce::StringArray& parts)
{
    if (parts.isEmpty())
        return {};

    auto folder = userCacheFolder();
    if (! folder.createDirectory())
        return {};

    for (const auto& part : parts)
    {
        if (! isPlainName (part))
            return {};

        folder = folder.getChildFile (part);
        const auto fullPath = folder.getFullPathName();
        const auto* path = fullPath.toRawUTF8();

        // The mode is set again after making the folder, as the process's umask may have narrowed it.
        if (::mkdir (path, 0700) == 0)
            ::chmod (path, 0700);
        else if (errno != EEXIST)
            return {};

        if (! isOwnPrivateFolder (path))
            return {};
    }

    return folder;
}
} // namespace platform::cache
