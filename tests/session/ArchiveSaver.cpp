// A child process for the save-safety tests: saves one of the program's archive files, once or in a
// loop, optionally under a file-size limit (so a write fails part-way) or without root's rights.
// Exit status 0 when every save reported success, 1 when one reported failure, 2 on bad arguments.
// Mode "load" loads the file instead: 0 when it loaded, 1 when it did not.
#include "ArchiveTestFiles.h"

#include <session/RecordingMetaFile.h>
#include <session/SessionFile.h>
#include <session/SmartPadsFile.h>

#include <csignal>
#include <memory>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
/** Two different contents per file kind, so that a reader can tell which save it sees. */
bool save (const std::string& kind, const std::string& path, bool second)
{
    if (kind == "session")
    {
        auto data = makeTestSession();
        data.numTotalRecordings = second ? 2 : 1;
        if (second)
            data.audioDevices.resize (3);
        return saveSessionData (data, path);
    }
    if (kind == "pads")
    {
        auto pads = makeTestPads();
        pads[63].name = second ? "second" : "first";
        return saveSmartPads (pads, path);
    }
    auto item = makeTestRecording();
    item.uid = second ? 2 : 1;
    item.name = second ? juce::String ("second, with a longer name than the first") : juce::String ("first");
    return saveRecordingMeta (item, juce::String (path));
}

/** Whether the file loads as its kind. */
bool load (const std::string& kind, const std::string& path)
{
    if (kind == "session")
    {
        SessionData data;
        return loadSessionData (data, path);
    }
    if (kind == "pads")
    {
        auto pads = std::make_unique<SmartPadDataArray>();
        return loadSmartPads (*pads, path);
    }
    PodcastsContent::Item item;
    return loadRecordingMeta (item, juce::String (path));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;

    const std::string kind = argv[1], path = argv[2], mode = argv[3];

    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--file-size-limit") == 0 && i + 1 < argc)
        {
            // Writes past the limit fail with EFBIG rather than ending the process.
            std::signal (SIGXFSZ, SIG_IGN);
            const rlimit limit { (rlim_t) std::stoul (argv[++i]), RLIM_INFINITY };
            if (setrlimit (RLIMIT_FSIZE, &limit) != 0)
                return 2;
        }
        else if (std::strcmp (argv[i], "--without-root") == 0 && geteuid() == 0)
        {
            if (setgid (65534) != 0 || setuid (65534) != 0)
                return 2;
        }
    }

    if (mode == "load")
        return load (kind, path) ? 0 : 1;

    if (mode == "loop")
    {
        // One byte on the standard output after each save, for the parent to time its kill.
        for (bool second = true;; second = ! second)
            if (save (kind, path, second))
                (void) ::write (1, ".", 1);
    }

    return save (kind, path, mode == "second") ? 0 : 1;
}
