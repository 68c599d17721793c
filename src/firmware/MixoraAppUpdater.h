#pragma once

#include "TalmirAppUpdater.h"

/** The updater of the earlier product, whose release is a ZIP archive: "Mixora_WIN.zip" on the
    desktop, checked like any package, then unpacked into the desktop folder; its first entry is the
    installer file that is shown. This program never makes one. Its creator decides whether an update
    is offered and starts the worker thread (startWorkerThread). */
class MixoraAppUpdater : public TalmirAppUpdater
{
public:
    /** clock null: the system's. */
    MixoraAppUpdater (const juce::String& manifestText, const juce::String& applicationKey, platform::clock::Clock* clock = nullptr);
    ~MixoraAppUpdater() override;

    /** The desktop + "Mixora_WIN.zip". */
    juce::File getDownloadFile() const override;
    /** The desktop + the name of the archive's first entry; the desktop itself (no file) when the
        archive is missing, has no entries or its first entry would lie outside the desktop. */
    juce::File getInstallerFile() const override;

    /** Unpacks every entry of the archive into folder, in order, replacing files of the same names.
        Every entry is checked before anything is written: the archive within maxPackageBytes and
        maxArchiveEntries, each name well-formed text, no symbolic link, the claimed sizes together
        within maxUnpackedBytes, each target's canonical path inside the folder's (a link already in
        the folder leads nowhere else) and no link or folder in a file's place. An entry whose data is
        longer or shorter than it claims fails the unpacking; a file is replaced only once its whole
        data is written. False at the first failure. Any thread. */
    static bool unpackArchive (const juce::File& archive, const juce::File& folder);

    /** The name of the archive's first entry when it is well-formed text; empty otherwise. */
    static juce::String firstEntryName (const juce::File& archive);

    static constexpr const char* archiveFileName = "Mixora_WIN.zip";
    static constexpr int maxArchiveEntries = 10000;
    static constexpr std::int64_t maxUnpackedBytes = std::int64_t { 1024 } * 1024 * 1024;

protected:
    int stateAfterDownload() const override { return unpack; }
    bool unpackDownload() override;
};
