/*
 * Moving an item first reserves a free name by creating its info file, then renames the item into
 * files/ under that name. In this order an item that reaches the trash already has its origin on
 * record. If the rename fails, the info file is removed again.
 */
#include "FreedesktopTrash.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Local time without a zone, as the info format expects; 19 characters, which fit the buffer.
juce::String deletionDate()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);
    char text[32] {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

/** Creates the info file exclusively: its name is then reserved against another program trashing an
    item of the same name at the same time. */
bool createExclusive (const juce::File& file, const juce::String& text)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    const char* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);
    // A short write counts as failure, and fsync puts the record on disk before the caller moves
    // the item.
    const bool written = ::write (fd, bytes, length) == (ssize_t) length && ::fsync (fd) == 0;
    // The close stands first so that the descriptor is released even when the write failed.
    return ::close (fd) == 0 && written;
}

// The mode is set only on a folder made here; an existing one keeps its permissions.
bool makePrivateFolder (const juce::File& f)
{
    if (f.isDirectory())
        return true;

    return f.createDirectory().wasOk() && ::chmod (f.getFullPathName().toRawUTF8(), 0700) == 0;
}
} // namespace

FreedesktopTrash::FreedesktopTrash (juce::File trashFolder) : folder (std::move (trashFolder))
{
}

juce::File FreedesktopTrash::userTrashFolder()
{
    // A relative path is ignored in favour of the default.
    if (const char* data = std::getenv ("XDG_DATA_HOME"); data != nullptr && juce::File::isAbsolutePath (data))
        return juce::File (data).getChildFile ("Trash");

    return juce::File ("~/.local/share/Trash");
}

juce::String FreedesktopTrash::encodePath (const juce::String& absolutePath)
{
    juce::String out;

    for (const char* p = absolutePath.toRawUTF8(); *p != 0; ++p)
    {
        // Unsigned, because the byte C3 in a signed char would be negative and print as FFFFFFC3.
        // The path "/a b/é" gives "/a%20b/%C3%A9".
        const auto c = (unsigned char) *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                        || c == '.' || c == '~' || c == '/';
        if (plain)
            out << (char) c;
        else
            out << juce::String::formatted ("%%%02X", (unsigned int) c);
    }

    return out;
}

bool FreedesktopTrash::moveToTrash (const juce::File& item)
{
    if (! item.exists() || folder == juce::File())
        return false;

    const auto files = folder.getChildFile ("files");
    const auto info = folder.getChildFile ("info");

    if (! makePrivateFolder (folder) || ! makePrivateFolder (files) || ! makePrivateFolder (info))
        return false;

    const auto name = item.getFileName();
    // A dot in a folder's name starts no extension: the file "take.wav" becomes "take.2.wav", but
    // the folder "set.v1" becomes "set.v1.2".
    const auto stem = item.isDirectory() ? name : item.getFileNameWithoutExtension();
    const auto extension = item.isDirectory() ? juce::String() : item.getFileExtension();
    const auto text = "[Trash Info]\nPath=" + encodePath (item.getFullPathName()) + "\nDeletionDate=" + deletionDate() + "\n";

    for (int n = 1; n < 10000; ++n)
    {
        const auto candidate = n == 1 ? name : stem + "." + juce::String (n) + extension;
        const auto infoFile = info.getChildFile (candidate + ".trashinfo");
        const auto target = files.getChildFile (candidate);

        if (target.exists() || ! createExclusive (infoFile, text))
        {
            // A name taken in files/ or info/ leads to the next number; another failure, such as a
            // folder that cannot be written, would repeat for each name and ends the search.
            if (errno != EEXIST && ! target.exists())
                return false;
            continue;
        }

        // rename does not cross file systems: the item then stays where it is.
        if (::rename (item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            infoFile.deleteFile();
            return false;
        }

        return true;
    }

    return false;
}
