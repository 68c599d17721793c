/*
 * Puts the session, pads and recording files through kills, failed writes, cuts, oversized content
 * and malformed values, and checks that a load gives one whole save or the defaults. Each TEST_P
 * runs for every row of kinds, whose loadWhich turns a load into a number to compare. Saves run in
 * a child process from startSaver, so a kill, a size limit or dropped root rights hit the child
 * and not the test. A file that fails to load is moved to a sibling ending in .damaged, so tests
 * that load repeatedly write it anew each time.
 */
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
    // Also gives -1 when a failed load left something other than the defaults behind, so a
    // half-filled object is not mistaken for a clean failure.
    int (*loadWhich) (const juce::File&);
    const char* textPath;   // a text element below the root, as the first save writes it
};

/** An integer element's text and whether the file then loads. */
struct NumberCase
{
    const char* path;
    const char* text;
    bool loads;
};

// The paths follow the element names in the saved XML, where unnamed values are called value0. A
// kind other than session or pads gets the list for the recording file.
std::vector<NumberCase> numberCases (const std::string& kind)
{
    // The numbers sit at the edges of the field types. 4294967301 is 2^32 + 5 and would wrap to 5
    // in 32 bits, 65571 is 65536 + 35 and would become 35 in 16 bits, and 300 would become 44 in 8
    // bits. Each has to fail the load, while 4294967295, 65535 and 255 just fit and load.
    if (kind == "session")
        return {
            { "value0/audioDevices/value0/colour", "4294967295", true },
            { "value0/audioDevices/value0/colour", "+7", true },
            { "value0/audioDevices/value0/colour", "4294967301", false },
            { "value0/audioDevices/value0/colour", "-1", false },
            { "value0/audioDevices/value0/colour", "1e400", false },
            { "value0/audioDevices/value0/colour", "7abc", false },
            { "value0/audioDevices/value0/colour", "0x10", false },
            { "value0/audioDevices/value0/colour", "", false },
            { "value0/audioDevices/value0/hpf", "255", true },
            { "value0/audioDevices/value0/hpf", "300", false },
            { "value0/audioDevices/value0/gainAssist", "-1", false },
            { "value0/audioDevices/value0/product", "65535", true },
            { "value0/audioDevices/value0/product", "65571", false },
            { "value0/audioDevices/value0/uid/inputChannelBitmap", "4294967296", false },
            { "value0/audioDevices/value0/position", "-2147483648", true },
            { "value0/audioDevices/value0/position", "2147483648", false },
            { "value0/audioDevices/value0/position", "3.5", false },
            { "value0/numTotalRecordings", "4294967295", true },
            { "value0/numTotalRecordings", "-1", false },
        };
    // fxInput1 accepts -1, so a minus sign is not refused as such, only where the field's type has
    // no negative values.
    if (kind == "pads")
        return {
            { "value0/value0/colour", "4294967301", false },
            { "value0/value0/pressMode", "7abc", false },
            { "value0/value0/fxInput1", "-1", true },
            { "value0/value0/version", "1.5", false },
        };
    // creation takes -5 but not 1e3: an integer in exponent form counts as text that does not
    // parse whole.
    return {
        { "value0/uid", "4294967301", false },
        { "value0/colour", "-1", false },
        { "value0/creation", "-5", true },
        { "value0/creation", "1e3", false },
        { "value0/version", "0x0", false },
    };
}

int loadSession (const juce::File& f)
{
    SessionData d;
    if (! loadSessionData (d, f.getFullPathName().toStdString()))
        return d == SessionData() ? 0 : -1;
    // The number of recordings tells the two saves apart. The case with 4294967295 comes out as -1
    // here, which the number test still counts as loaded because it only asks for a value other
    // than 0.
    return (int) d.numTotalRecordings;
}

int loadPads (const juce::File& f)
{
    auto pads = std::make_unique<SmartPadDataArray>();
    if (! loadSmartPads (*pads, f.getFullPathName().toStdString()))
        return *pads == SmartPadDataArray() ? 0 : -1;
    // The mark is read from pad 63, while the edits made by the tests go to the first pad, so an
    // edited file that loads still says which save it came from.
    return (*pads)[63].name == "first" ? 1 : (*pads)[63].name == "second" ? 2 : -1;
}

int loadMeta (const juce::File& f)
{
    PodcastsContent::Item item;
    if (! loadRecordingMeta (item, f.getFullPathName()))
        return item == PodcastsContent::Item() ? 0 : -1;
    // The uid tells the saves apart. The one number case that edits it is expected to fail, so the
    // mark stays intact in files that load.
    return (int) item.uid;
}

// The first field is both the saver's command line argument and the ending of the test's name,
// which GoogleTest limits to letters, digits and underscores.
const ArchiveKind kinds[] = {
    { "session", "Talmir Cohera.zsn", loadSession, "value0/audioDevices/value0/name" },
    { "pads", "Talmir Cohera.pads", loadPads, "value0/value0/name" },
    { "meta", "Meta.xml", loadMeta, "value0/name" },
};

/** Runs the saver child with arguments; returns its pid. With output, the child's standard output
    goes to a pipe whose reading end is stored there. */
pid_t startSaver (const ArchiveKind& kind, const juce::File& file, const char* mode, std::vector<std::string> extra = {},
                  int* output = nullptr)
{
    // The argument list is complete before the fork, and the child works on its own copy of it.
    std::vector<std::string> args { MIXORA_ARCHIVE_SAVER, kind.name, file.getFullPathName().toStdString(), mode };
    args.insert (args.end(), extra.begin(), extra.end());
    int fds[2] = { -1, -1 };
    if (output != nullptr && ::pipe (fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // The child's standard output becomes the pipe's writing end. Both original descriptors
        // are closed afterwards, so descriptor 1 is the child's only hold on the pipe.
        if (output != nullptr)
        {
            ::dup2 (fds[1], 1);
            ::close (fds[0]);
            ::close (fds[1]);
        }
        // execv wants a null-terminated array of writable strings; the pointers refer to args,
        // which stays alive until the program is replaced. If that fails, _exit leaves with 127
        // without running the test program's exit handlers in the copy.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    // The parent gives up its writing end. If it kept it, a read after the child's early death
    // would block forever instead of reporting the end of the data.
    if (output != nullptr)
    {
        ::close (fds[1]);
        *output = fds[0];
    }
    return pid;
}

// Returns the exit code, or -1 for a child ended by a signal, so a crash is not confused with the
// saver's own code 1.
int waitFor (pid_t pid)
{
    int status = 0;
    ::waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

struct ArchiveFileSafety : ::testing::TestWithParam<ArchiveKind>
{
    // Only the unique name is wanted from TemporaryFile; the constructor creates a directory under
    // it.
    juce::TemporaryFile folder { "", juce::TemporaryFile::useHiddenFile };
    juce::File file;

    ArchiveFileSafety()
    {
        folder.getFile().createDirectory();
        file = folder.getFile().getChildFile (GetParam().fileName);
    }
    // Some tests change the folder's mode. Write access has to come back first, or the files in it
    // could not be deleted.
    ~ArchiveFileSafety() override
    {
        ::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0755);
        folder.getFile().deleteRecursively();
    }
    // The starting point of the tests below: a complete file with the content that loadWhich
    // reports as 1.
    bool saveFirst() { return waitFor (startSaver (GetParam(), file, "first")) == 0; }
};

/** Collects the log lines written while it lives. */
struct LogCapture : juce::Logger
{
    // JUCE holds a plain pointer to the current logger, so the destructor takes it out before the
    // object is gone.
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

    // The fixed seed gives the same list of delays, up to 20 ms, in each run; where a kill lands
    // in a save still depends on the machine.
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
        // The child writes a byte for each finished save. Even rounds read one byte and odd rounds
        // two: with saves at 1 the body runs once, with 2 it runs twice. A child that died early
        // gives 0 from read, and the check fails instead of hanging.
        for (int saves = 1 + round % 2; --saves >= 0;)
            EXPECT_EQ (::read (output, &done, 1), 1);
        ::usleep ((useconds_t) delayUs (random));
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        ::close (output);

        const int which = GetParam().loadWhich (file);
        // A 0 would mean that the kill cost the user the file, since the load then fell back to
        // the defaults.
        ASSERT_TRUE (which == 1 || which == 2) << "round " << round << " loaded " << which;
        ++seen[which];
    }
    // Both contents have to turn up over the 25 rounds. If only one did, the kills would say
    // nothing about the moment one file replaces the other.
    EXPECT_GT (seen[2], 0) << "the child's saves did reach the file";
    EXPECT_GT (seen[1], 0);

    // Whatever temporary files the kills left behind, none of them is the file.
    for (const auto& left : folder.getFile().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        EXPECT_TRUE (left == file || left.getFileName().startsWith (".")) << left.getFileName();
    // A failed load would have moved the file to this name, so its absence confirms that no round
    // left a broken file.
    EXPECT_FALSE (file.getSiblingFile (file.getFileName() + ".damaged").exists());
}

TEST_P (ArchiveFileSafety, AWriteThatFailsPartWayLeavesTheOldFileAsItWas)
{
    ASSERT_TRUE (saveFirst());
    // The bytes are compared with this copy, because a load alone would not notice a change that
    // still parses.
    const auto copy = folder.getFile().getChildFile ("before");
    ASSERT_TRUE (file.copyFileTo (copy));

    // Every file is larger than 200 bytes: the temporary file's write fails part-way.
    EXPECT_EQ (waitFor (startSaver (GetParam(), file, "second", { "--file-size-limit", "200" })), 1);
    EXPECT_EQ (runTool ({ "cmp", copy.getFullPathName(), file.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (GetParam().loadWhich (file), 1);

    // Mode 0555 forbids creating or renaming anything in the folder. Root is not bound by such
    // modes, which is why the saver is told to drop its root rights.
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
    // The full length is left out, so each entry is a real cut, and length 0 covers the empty
    // file.
    std::vector<size_t> lengths;
    for (size_t length = 0; length < size; ++length)
        if (size <= 4000 || length < 150 || length + 150 >= size)
            lengths.push_back (length);
    // For a file of 10300 bytes the step is 10000 / 100 = 100, giving 150, 250 and so on up to
    // 10050; the loop above has already covered 0 to 149 and 10150 to 10299.
    for (size_t k = 0; size > 4000 && k < 100; ++k)
        lengths.push_back (150 + k * (size - 300) / 100);

    // Takes in the log lines of the many failed loads, which would otherwise fill the test's
    // output.
    LogCapture quiet;
    int wholeLoads = 0;
    for (const auto length : lengths)
    {
        // Written again for each length, because a failed load has moved the previous one aside.
        ASSERT_TRUE (cut.replaceWithData (whole.getData(), length));
        const int which = GetParam().loadWhich (cut);
        ASSERT_TRUE (which == 0 || which == 1) << "cut at " << length << " loaded " << which;
        // which is 0 or 1 here, so the sum counts the cuts that loaded whole.
        wholeLoads += which;
    }
    EXPECT_LE (wholeLoads, 2) << "only cuts in the final line break load whole";
}

TEST_P (ArchiveFileSafety, HugeOrDeeplyNestedFilesFailAtOnceWithOneLogLine)
{
    const auto huge = folder.getFile().getChildFile ("huge");
    ASSERT_TRUE (huge.replaceWithText ("<?xml version=\"1.0\"?><cereal>"));
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);   // sparse: no disk used

    // 200000 open elements that are never closed make about 600 KB, small enough to pass as an
    // ordinary file. A parser that recurses for each level would run out of stack on it.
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
        // One line per load and not one per level or per attempt, and it has to name the file so
        // that a user can find it.
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].contains (target.getFullPathName())) << log.lines[0];
        const auto damaged = target.getSiblingFile (target.getFileName() + ".damaged");
        EXPECT_FALSE (target.exists());
        // Equal sizes show that the file was moved and not cut down or rewritten.
        EXPECT_EQ (damaged.getSize(), target == huge ? 100 * 1024 * 1024 : deep.getNumBytesAsUTF8()) << "set aside whole";
    }
}

// A file that is there but cannot be read is not taken for a missing one: it is set aside whole, so the
// next save cannot replace it.
TEST_P (ArchiveFileSafety, AFileThatCannotBeOpenedIsSetAsideNotTakenForMissing)
{
    ASSERT_TRUE (saveFirst());
    const auto copy = folder.getFile().getChildFile ("before");
    ASSERT_TRUE (file.copyFileTo (copy));
    // Mode 0 stops reading but not renaming, which depends on the folder's mode. That is how the
    // loader can set aside a file it cannot open.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_EQ (::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0777), 0);   // the loader may rename in it

    // The loader runs as another user, who must reach the folder through the test's private ones.
    std::vector<std::pair<std::string, mode_t>> opened;
    // Walks up to the root directory, which is its own parent and ends the loop. Only directories
    // that lack the search bit for others are changed, and their old modes are kept for putting
    // back.
    for (auto dir = folder.getFile().getParentDirectory(); dir != dir.getParentDirectory(); dir = dir.getParentDirectory())
    {
        struct stat st {};
        const auto path = dir.getFullPathName().toStdString();
        if (::stat (path.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0 && ::chmod (path.c_str(), st.st_mode | S_IXOTH) == 0)
            opened.emplace_back (path, st.st_mode & 07777);
    }
    // The results go into variables and are checked after the modes are restored: a failing ASSERT
    // in between would return early and leave the parent folders open to other users.
    const int unreadable = waitFor (startSaver (GetParam(), file, "load", { "--without-root" }));
    const bool setAside = ! file.exists();
    const auto damaged = file.getSiblingFile (file.getFileName() + ".damaged");
    const bool keptWhole = runTool ({ "cmp", copy.getFullPathName(), damaged.getFullPathName() }).exitCode == 0;

    // A file that is not there is only missing.
    damaged.deleteFile();
    // The loader exits with 1 in both cases. What tells an unreadable file from a missing one is
    // whether a .damaged file appears.
    const int missing = waitFor (startSaver (GetParam(), file, "load", { "--without-root" }));
    for (const auto& [path, mode] : opened)
        ::chmod (path.c_str(), mode);

    EXPECT_EQ (unreadable, 1);
    EXPECT_TRUE (setAside);
    EXPECT_TRUE (keptWhole);
    EXPECT_EQ (missing, 1);
    EXPECT_FALSE (damaged.exists());
    EXPECT_FALSE (file.exists());
}

// Text that is not strict UTF-8 would overrun the buffers of the strings it becomes; a number that
// does not parse whole as its type would load as some other number.
TEST_P (ArchiveFileSafety, TextsAndNumbersThatDoNotParseWholeFailTheLoad)
{
    ASSERT_TRUE (saveFirst());
    const auto saved = file.loadFileAsString();
    LogCapture quiet;

    // Byte sequences in place of a text, written past the XML parser, which takes any bytes.
    const auto marked = editXml (saved, [] (juce::XmlElement& root) {
        // A plain ASCII mark goes through the XML writer unchanged. The raw bytes are put in its
        // place later, since the writer would not pass invalid ones on as they are.
        auto* e = elementAt (root, GetParam().textPath);
        ASSERT_NE (e, nullptr);
        e->deleteAllChildElements();
        e->addTextElement ("@MARK@");
    }).toStdString();
    // An ASSERT inside the lambda leaves only the lambda. This one stops the test itself, before
    // the replace below would throw for a mark that is not there.
    ASSERT_NE (marked.find ("@MARK@"), std::string::npos);

    struct TextCase
    {
        const char* label;
        std::string bytes;
        bool loads;
    };
    // In the second row the literal is split because a hex escape would take the following b as
    // another digit. The last row decodes to U+110000, one past the end of Unicode, and the
    // surrogate row to U+D800.
    const TextCase texts[] = {
        { "two-byte and four-byte forms", "Caf\xc3\xa9 \xf0\x9f\x8e\x99", true },
        { "overlong slash in three bytes", "a\xe0\x80\xaf" "b", false },
        { "overlong slash in two bytes", "..\xc0\xaf..", false },
        { "lone continuation byte", "a\x80", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "cut short", "a\xe2\x82", false },
        { "above the last scalar value", "\xf4\x90\x80\x80", false },
    };
    for (const auto& c : texts)
    {
        SCOPED_TRACE (c.label);
        auto bytes = marked;
        bytes.replace (bytes.find ("@MARK@"), 6, c.bytes);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        // A text that loads still gives 1, because the edit leaves the value that marks the save
        // alone.
        EXPECT_EQ (GetParam().loadWhich (file), c.loads ? 1 : 0);
        file.getSiblingFile (file.getFileName() + ".damaged").deleteFile();
    }

    for (const auto& c : numberCases (GetParam().name))
    {
        SCOPED_TRACE (std::string (c.path) + " = \"" + c.text + "\"");
        // Every case starts from the untouched saved text, so just one element differs from a good
        // file.
        const auto edited = editXml (saved, [&c] (juce::XmlElement& root) {
            auto* e = elementAt (root, c.path);
            ASSERT_NE (e, nullptr);
            e->deleteAllChildElements();
            e->addTextElement (c.text);
        });
        ASSERT_TRUE (file.replaceWithText (edited));
        const int which = GetParam().loadWhich (file);
        // Only loaded or not is compared, as some cases change the very value that loadWhich
        // returns.
        EXPECT_EQ (which != 0, c.loads) << "loaded " << which;
        file.getSiblingFile (file.getFileName() + ".damaged").deleteFile();
    }
}

// Runs each TEST_P above once per kind, with the kind's name at the end of the test name.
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
    // The row with two stray closing tags guards the counter's lower end: if they took it to -2,
    // the five elements after them would reach only 3 and pass. The row cut short passes because
    // the check measures depth alone and leaves broken XML to the parser.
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
    // The length is passed along with the pointer, so the text is handed over as a range of bytes,
    // and 3 is the deepest level still accepted.
    for (const auto& c : cases)
        EXPECT_EQ (isXmlNestingWithin (c.text.data(), c.text.size(), 3), c.within) << c.label;
}
