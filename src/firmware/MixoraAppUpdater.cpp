#include "MixoraAppUpdater.h"

#include <sync/ValidatedText.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace
{
namespace fs = std::filesystem;

/** One entry of the archive as it will be written. */
struct Target
{
    int index = 0;
    juce::File file;
    bool folder = false;
    std::int64_t size = 0;
};

// The entry's name when its bytes are well-formed text: the archive's names are taken as bytes, and
// the framework's string functions step through a malformed sequence past its end.
std::optional<juce::String> entryName (const juce::ZipFile::ZipEntry& entry)
{
    const auto* raw = entry.filename.toRawUTF8();
    return validUtf8Text (raw, std::strlen (raw));
}

// The path with every existing part resolved (links included) and the rest normalised.
std::optional<fs::path> canonicalOf (const juce::File& file)
{
    std::error_code error;
    auto path = fs::weakly_canonical (fs::path (file.getFullPathName().toStdString()), error);
    if (error)
        return std::nullopt;
    return path;
}

// Whether inner lies strictly inside folder, part by part.
bool liesIn (const fs::path& inner, const fs::path& folder)
{
    auto i = inner.begin();
    for (const auto& part : folder)
    {
        if (part.empty())
            continue;
        if (i == inner.end() || *i != part)
            return false;
        ++i;
    }
    return i != inner.end();
}

bool staysIn (const juce::File& target, const fs::path& folder)
{
    const auto canonical = canonicalOf (target);
    return canonical.has_value() && liesIn (*canonical, folder);
}

// The archive's entries as targets in folder; nothing when any entry is refused.
std::optional<std::vector<Target>> planTargets (juce::ZipFile& zip, const juce::File& folder, const fs::path& canonicalFolder)
{
    const int count = zip.getNumEntries();
    if (count > MixoraAppUpdater::maxArchiveEntries)
        return std::nullopt;

    std::vector<Target> targets;
    std::int64_t claimed = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->isSymbolicLink)
            return std::nullopt;

        const auto name = entryName (*entry);
        if (! name || name->isEmpty() || entry->uncompressedSize < 0 || entry->uncompressedSize > MixoraAppUpdater::maxUnpackedBytes - claimed)
            return std::nullopt;
        claimed += entry->uncompressedSize;

        Target target { i, folder.getChildFile (*name), name->endsWithChar ('/'), entry->uncompressedSize };
        if (! staysIn (target.file, canonicalFolder) || target.file.isSymbolicLink())
            return std::nullopt;
        if (! target.folder && target.file.isDirectory())
            return std::nullopt;

        targets.push_back (target);
    }

    return targets;
}

// Writes one entry's data beside its target, then moves it over the target; its data must be as
// long as the entry claims.
bool writeEntry (juce::ZipFile& zip, const Target& target, const fs::path& canonicalFolder)
{
    if (target.folder)
        return target.file.createDirectory().wasOk() && staysIn (target.file, canonicalFolder);

    const auto parent = target.file.getParentDirectory();
    if (! parent.createDirectory().wasOk() || ! staysIn (parent.getChildFile (target.file.getFileName()), canonicalFolder))
        return false;

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (target.index));
    if (in == nullptr)
        return false;

    juce::TemporaryFile temporary (target.file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return false;

        std::vector<char> buffer (1 << 16);
        std::int64_t received = 0;

        for (;;)
        {
            // Never more than one byte past the claimed size is asked for: that byte tells it lied.
            const auto wanted = static_cast<int> (std::min<std::int64_t> (static_cast<std::int64_t> (buffer.size()), target.size + 1 - received));
            const auto got = in->read (buffer.data(), wanted);
            if (got <= 0)
                break;

            received += got;
            if (received > target.size || ! out.write (buffer.data(), static_cast<size_t> (got)))
                return false;
        }

        out.flush();
        if (received != target.size || ! out.getStatus().wasOk())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

MixoraAppUpdater::MixoraAppUpdater (const juce::String& text, const juce::String& key, platform::clock::Clock* jobClock)
    : TalmirAppUpdater (text, key, jobClock)
{
}

MixoraAppUpdater::~MixoraAppUpdater()
{
    stopWorker();
}

juce::File MixoraAppUpdater::getDownloadFile() const
{
    return desktopFolder().getChildFile (archiveFileName);
}

juce::File MixoraAppUpdater::getInstallerFile() const
{
    const auto desktop = desktopFolder();
    const auto name = firstEntryName (getDownloadFile());
    if (name.isEmpty())
        return desktop;

    const auto installer = desktop.getChildFile (name);
    const auto canonicalDesktop = canonicalOf (desktop);
    return canonicalDesktop.has_value() && staysIn (installer, *canonicalDesktop) ? installer : desktop;
}

bool MixoraAppUpdater::unpackDownload()
{
    return unpackArchive (getDownloadFile(), desktopFolder());
}

juce::String MixoraAppUpdater::firstEntryName (const juce::File& archive)
{
    if (! archive.existsAsFile() || archive.getSize() > maxPackageBytes)
        return {};

    juce::ZipFile zip (archive);
    const auto* entry = zip.getEntry (0);
    if (entry == nullptr)
        return {};

    return entryName (*entry).value_or (juce::String());
}

bool MixoraAppUpdater::unpackArchive (const juce::File& archive, const juce::File& folder)
{
    // The archive's directory is read whole: only an archive within the bound is opened.
    if (! archive.existsAsFile() || archive.getSize() > maxPackageBytes || ! folder.isDirectory())
        return false;

    const auto canonicalFolder = canonicalOf (folder);
    if (! canonicalFolder)
        return false;

    juce::ZipFile zip (archive);
    const auto targets = planTargets (zip, folder, *canonicalFolder);
    if (! targets)
        return false;

    for (const auto& target : *targets)
        if (! writeEntry (zip, target, *canonicalFolder))
            return false;

    return true;
}
