#include "ArchiveTestFiles.h"
#include "AudioTestFiles.h"

#include <session/RecordingMetaFile.h>
#include <session/SessionFile.h>
#include <session/SmartPadsFile.h>
#include <session/XmlNesting.h>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::runTool;

namespace
{
/** The three files behind one face: which save a file holds (1 or 2), or 0 when it loads as the
    defaults. */
struct ArchiveKind
{
    const char* name;
    const char* fileName;
    int (*loadWhich) (const juce::File&);
};

int loadSession (const juce::File& f)
{
    SessionData d;
    if (! loadSessionData (d, f.getFullPathName().toStdString()))
        return d == SessionData() ? 0 : -1;
    return (int) d.numTotalRecordings;
}

int loadPads (const juce::File& f)
{
    auto pads = std::make_unique<SmartPadDataArray>();
    if (! loadSmartPads (*pads, f.getFullPathName().toStdString()))
        return *pads == SmartPadDataArray() ? 0 : -1;
    return (*pads)[63].name == "first" ? 1 : (*pads)[63].name == "second" ? 2 : -1;
}

int loadMeta (const juce::File& f)
{
    PodcastsContent::Item item;
    if (! loadRecordingMeta (item, f.getFullPathName()))
        return item == PodcastsContent::Item() ? 0 : -1;
    return (int) item.uid;
}

const ArchiveKind kinds[] = {
    { "session", "Talmir Cohera.zsn", loadSession },
    { "pads", "Talmir Cohera.pads", loadPads },
    { "meta", "Meta.xml", loadMeta },
};

/** Runs the saver child with arguments; returns its pid. With output, the child's standard output
    goes to a pipe whose reading end is stored there. */
pid_t startSaver (const ArchiveKind& kind, const juce::File& file, const char* mode, std::vector<std::string> extra = {},
                  int* output = nullptr)
{
    std::vector<std::string> args { MIXORA_ARCHIVE_SAVER, kind.name, file.getFullPathName().toStdString(), mode };
    args.insert (args.end(), extra.begin(), extra.end());
    int fds[2] = { -1, -1 };
    if (output != nullptr && ::pipe (fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        if (output != nullptr)
        {
            ::dup2 (fds[1], 1);
            ::close (fds[0]);
            ::close (fds[1]);
        }
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    if (output != nullptr)
    {
        ::close (fds[1]);
        *output = fds[0];
    }
    return pid;
}

int waitFor (pid_t pid)
{
    int status = 0;
    ::waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

struct ArchiveFileSafety : ::testing::TestWithParam<ArchiveKind>
{
    juce::TemporaryFile folder { "", juce::TemporaryFile::useHiddenFile };
    juce::File file;

    ArchiveFileSafety()
    {
        folder.getFile().createDirectory();
        file = folder.getFile().getChildFile (GetParam().fileName);
    }
    ~ArchiveFileSafety() override
    {
        ::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0755);
        folder.getFile().deleteRecursively();
    }
    bool saveFirst() { return waitFor (startSaver (GetParam(), file, "first")) == 0; }
};

/** Collects the log lines written while it lives. */
struct LogCapture : juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};
} // namespace

TEST_P (ArchiveFileSafety, AKilledSaveLeavesTheOldFileOrTheNewOneWhole)
{
    ASSERT_TRUE (saveFirst());
    ASSERT_EQ (GetParam().loadWhich (file), 1);

    std::mt19937 random (1234);
    std::uniform_int_distribution<int> delayUs (0, 20000);
    int seen[3] = {};
    for (int round = 0; round < 25; ++round)
    {
        int output = -1;
        const auto pid = startSaver (GetParam(), file, "loop", {}, &output);
        ASSERT_GT (pid, 0);
        // After the child's first or second save (its start-up takes longer than a save), anywhere in
        // the next one.
        char done = 0;
        for (int saves = 1 + round % 2; --saves >= 0;)
            EXPECT_EQ (::read (output, &done, 1), 1);
        ::usleep ((useconds_t) delayUs (random));
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        ::close (output);

        const int which = GetParam().loadWhich (file);
        ASSERT_TRUE (which == 1 || which == 2) << "round " << round << " loaded " << which;
        ++seen[which];
    }
    EXPECT_GT (seen[2], 0) << "the child's saves did reach the file";
    EXPECT_GT (seen[1], 0);

    // Whatever temporary files the kills left behind, none of them is the file.
    for (const auto& left : folder.getFile().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        EXPECT_TRUE (left == file || left.getFileName().startsWith (".")) << left.getFileName();
    EXPECT_FALSE (file.getSiblingFile (file.getFileName() + ".damaged").exists());
}

TEST_P (ArchiveFileSafety, AWriteThatFailsPartWayLeavesTheOldFileAsItWas)
{
    ASSERT_TRUE (saveFirst());
    const auto copy = folder.getFile().getChildFile ("before");
    ASSERT_TRUE (file.copyFileTo (copy));

    // Every file is larger than 200 bytes: the temporary file's write fails part-way.
    EXPECT_EQ (waitFor (startSaver (GetParam(), file, "second", { "--file-size-limit", "200" })), 1);
    EXPECT_EQ (runTool ({ "cmp", copy.getFullPathName(), file.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (GetParam().loadWhich (file), 1);

    ASSERT_EQ (::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0555), 0);
    EXPECT_EQ (waitFor (startSaver (GetParam(), file, "second", { "--without-root" })), 1) << "a folder without write access";
    EXPECT_EQ (runTool ({ "cmp", copy.getFullPathName(), file.getFullPathName() }).exitCode, 0);
}

TEST_P (ArchiveFileSafety, AFileCutAnywhereLoadsWholeOrAsTheDefaults)
{
    ASSERT_TRUE (saveFirst());
    juce::MemoryBlock whole;
    ASSERT_TRUE (file.loadFileAsData (whole));
    const auto cut = folder.getFile().getChildFile ("cut.xml");

    // Every length of the small file; the longer ones at every length near both ends and at a hundred
    // points between (each length is a whole load).
    const auto size = whole.getSize();
    std::vector<size_t> lengths;
    for (size_t length = 0; length < size; ++length)
        if (size <= 4000 || length < 150 || length + 150 >= size)
            lengths.push_back (length);
    for (size_t k = 0; size > 4000 && k < 100; ++k)
        lengths.push_back (150 + k * (size - 300) / 100);

    LogCapture quiet;
    int wholeLoads = 0;
    for (const auto length : lengths)
    {
        ASSERT_TRUE (cut.replaceWithData (whole.getData(), length));
        const int which = GetParam().loadWhich (cut);
        ASSERT_TRUE (which == 0 || which == 1) << "cut at " << length << " loaded " << which;
        wholeLoads += which;
    }
    EXPECT_LE (wholeLoads, 2) << "only cuts in the final line break load whole";
}

TEST_P (ArchiveFileSafety, HugeOrDeeplyNestedFilesFailAtOnceWithOneLogLine)
{
    const auto huge = folder.getFile().getChildFile ("huge");
    ASSERT_TRUE (huge.replaceWithText ("<?xml version=\"1.0\"?><cereal>"));
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);   // sparse: no disk used

    juce::String deep ("<cereal>");
    deep.preallocateBytes (200000 * 3 + 16);
    for (int i = 0; i < 200000; ++i)
        deep << "<a>";
    const auto nested = folder.getFile().getChildFile ("nested");
    ASSERT_TRUE (nested.replaceWithText (deep));

    for (const auto& target : { huge, nested })
    {
        SCOPED_TRACE (target.getFileName());
        LogCapture log;
        EXPECT_EQ (GetParam().loadWhich (target), 0);
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].contains (target.getFullPathName())) << log.lines[0];
        EXPECT_EQ (target.getSize(), target == huge ? 100 * 1024 * 1024 : deep.getNumBytesAsUTF8()) << "left as it is";
    }
}

INSTANTIATE_TEST_SUITE_P (Files, ArchiveFileSafety, ::testing::ValuesIn (kinds),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });

TEST (XmlNesting, CountsElementsAsAParserNestsThem)
{
    struct Case
    {
        const char* label;
        std::string text;
        bool within;   // at most 3 deep
    };
    const Case cases[] = {
        { "three deep", "<a><b><c/>t</b></a>", true },
        { "four deep", "<a><b><c><d></d></c></b></a>", false },
        { "empty elements do not nest", "<a><b/><b/><b/><b/></a>", true },
        { "closing slashes in text hide nothing", "<a>/><b>/><c>/><d>", false },
        { "closing slashes in values hide nothing", "<a x=\"/>\"><b y='/>'><c z=\"/\"><d>", false },
        { "markup in comments, sections and instructions", "<a><!-- <b><c><d> --><![CDATA[<b><c><d>]]><?p <b><c><d> ?></a>", true },
        { "a declaration's internal subset", "<!DOCTYPE a [<!ENTITY e \"<b>\">]><a><b><c/></b></a>", true },
        { "a closing tag without its opening", "</a></a><a><b><c><d><e>", false },
        { "cut short", "<a><b", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isXmlNestingWithin (c.text.data(), c.text.size(), 3), c.within) << c.label;
}
