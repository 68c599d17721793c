/*
 * Checks how the application settings are stored, read back and defended against damaged files.
 * Each test gets a temporary home directory through the environment, creates settings objects that
 * find their file from there, and inspects the result through the object or a separate XML parser.
 * The environment must be in place before a settings object is constructed. Many tests put that
 * object in an inner scope, because the file is examined after its destruction.
 */
#include <app/settings/ApplicationSettings.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

namespace
{
using CloseAction = ApplicationSettings::CloseActionType;

/** A home directory of its own for each test, with no XDG_CONFIG_HOME, so the settings file lands in
    <home>/.config/TALMIR. */
class SettingsFile : public testing::Test
{
protected:
    // Remembers the two variables before changing them; one that was not set gets no entry in the
    // map. The process id in the directory name keeps test processes running side by side apart.
    void SetUp() override
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("mixora-settings-home-" + juce::String (::getpid()), "", false);
        ASSERT_TRUE (home.createDirectory());

        for (const char* name : { "HOME", "XDG_CONFIG_HOME" })
            if (const char* value = std::getenv (name))
                saved[name] = value;

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    // Puts the environment back for later tests in the same process. A variable without a saved
    // entry was unset before, so it is removed rather than set to an empty string.
    void TearDown() override
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME" })
        {
            if (saved.count (name) != 0)
                ::setenv (name, saved[name].c_str(), 1);
            else
                ::unsetenv (name);
        }

        home.deleteRecursively();
    }

    // Holds only while XDG_CONFIG_HOME is unset, as SetUp leaves it.
    juce::File settingsFile() const { return home.getChildFile (".config/TALMIR/TALMIR COHERA.settings"); }

    // A failed ASSERT in here returns from this helper only; the calling test is marked as failed
    // but carries on.
    void writeFile (const juce::String& text) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    // Builds a settings file by hand, so that a test can store values the settings class would not
    // write itself. Names and values go in without escaping, so callers must pass text free of
    // XML's special characters.
    static juce::String fileWith (const juce::StringPairArray& values)
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n");
        for (const auto& key : values.getAllKeys())
            text << "  <VALUE name=\"" << key << "\" val=\"" << values[key] << "\"/>\n";
        return text + "</PROPERTIES>\n";
    }

    /** The file's values as an independent XML parser reads them; "<unparsed>" when it cannot. */
    std::map<juce::String, juce::String> parsedValues() const
    {
        juce::ChildProcess python;
        const juce::StringArray args {
            "/usr/bin/python3", "-c",
            "import sys, xml.etree.ElementTree as E\n"
            "for v in E.parse(sys.argv[1]).getroot().iter('VALUE'): print(v.get('name') + '=' + v.get('val', ''))",
            settingsFile().getFullPathName()
        };

        std::map<juce::String, juce::String> values;
        // Failures come back as an entry under a key no setting uses, so a test can tell an
        // unreadable file from one with few values.
        if (! python.start (args, juce::ChildProcess::wantStdOut))
            return { { "<unparsed>", "python did not start" } };

        // Reading returns once the process has closed its output, so the exit code is asked for
        // afterwards.
        const auto output = python.readAllProcessOutput();
        if (python.getExitCode() != 0)
            return { { "<unparsed>", output } };

        // Splits at the first equals sign, so a value may contain further ones. A value with a
        // line break would not survive this line-based format.
        for (const auto& line : juce::StringArray::fromLines (output.trimEnd()))
            values[line.upToFirstOccurrenceOf ("=", false, false)] = line.fromFirstOccurrenceOf ("=", false, false);

        return values;
    }

    juce::File home;
    std::map<std::string, std::string> saved;
};
} // namespace

TEST_F (SettingsFile, CloseActionIsWrittenOnceUnderTheConfigDirectory)
{
    {
        ApplicationSettings settings;
        settings.closeAction.set (CloseAction::minimise);
    }

    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (home.getChildFile ("TALMIR").exists());  // not the framework's default place

    auto values = parsedValues();
    // The enum is stored as its number: minimise is 2.
    EXPECT_EQ (values["CloseAction"], "2");
    ASSERT_EQ (values.count ("DontCheckManifest"), 1u);
    EXPECT_EQ (values["DontCheckManifest"], "0");

    // Date the file back, so that any rewrite shows in its time.
    const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (60);
    ASSERT_TRUE (settingsFile().setLastModificationTime (past));
    // Read back from the file rather than taken from the variable above, since a file system may
    // store times more coarsely.
    const auto before = settingsFile().getLastModificationTime();

    {
        ApplicationSettings settings;
        EXPECT_EQ (settings.closeAction.get(), CloseAction::minimise);
        // Setting the value already loaded must not cause a write, neither now nor when the object
        // is destroyed.
        settings.closeAction.set (CloseAction::minimise);
    }

    EXPECT_EQ (settingsFile().getLastModificationTime(), before);
}

TEST_F (SettingsFile, FollowsAnAbsoluteXdgConfigHome)
{
    // Lies inside the temporary home, so TearDown deletes it as well.
    const auto config = home.getChildFile ("elsewhere");
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    {
        ApplicationSettings settings;
        EXPECT_EQ (settings.getUserSettings()->getFile(), config.getChildFile ("TALMIR/TALMIR COHERA.settings"));
    }

    EXPECT_TRUE (config.getChildFile ("TALMIR/TALMIR COHERA.settings").existsAsFile());
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SettingsFile, FirstStartWritesTheManifestFlagWithinTheSaveDelay)
{
    // The object stays alive while the loop runs, so the file has to come from the delayed save
    // and not from the destructor.
    ApplicationSettings settings;
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return settingsFile().existsAsFile(); }, 15000));
    EXPECT_EQ (parsedValues()["DontCheckManifest"], "0");
}

TEST_F (SettingsFile, DefaultsWithoutAFile)
{
    ApplicationSettings settings;
    EXPECT_EQ (settings.outputDevice.get(), "");
    EXPECT_EQ (settings.recording.get(), ApplicationSettings::RecordingType::stereo);
    EXPECT_EQ (settings.compression.get(), ApplicationSettings::CompressionType::wav);
    EXPECT_EQ (settings.latency.get(), ApplicationSettings::LatencyType::low);
    EXPECT_EQ (settings.language.get(), "en");
    EXPECT_EQ (settings.closeAction.get(), CloseAction::ask);
    EXPECT_TRUE (settings.tooltips.get());
    EXPECT_EQ (settings.windowState.get(), "");
    EXPECT_FALSE (settings.dontCheckManifest.get());
    EXPECT_EQ (settings.localContentsPath.get(), "");
    EXPECT_TRUE (settings.takeOverDefaultDevices.get());
}

TEST_F (SettingsFile, EveryStoredPropertyComesBack)
{
    {
        ApplicationSettings settings;
        // The angle brackets here and the ampersand in the path below have to be escaped in the
        // file and come back unchanged.
        settings.outputDevice.set ("Speakers <USB>");
        settings.recording.set (ApplicationSettings::RecordingType::multiTrack);
        settings.compression.set (ApplicationSettings::CompressionType::mp3);
        settings.latency.set (ApplicationSettings::LatencyType::ultraLow);
        settings.language.set ("de");
        settings.closeAction.set (CloseAction::quit);
        settings.tooltips.set (false);
        settings.windowState.set ("10 20 1280 800");
        settings.dontCheckManifest.set (true);
        settings.localContentsPath.set ("/media/recordings & takes");
        settings.takeOverDefaultDevices.set (false);
    }

    auto values = parsedValues();
    // Compression and language are the exceptions: set to mp3 and "de" above, they are not
    // written, and the next object starts with wav and "en" again.
    EXPECT_EQ (values.count ("Compression"), 0u);
    EXPECT_EQ (values.count ("Language"), 0u);
    EXPECT_EQ (values["Recording"], "1");
    EXPECT_EQ (values["Latency"], "0");
    EXPECT_EQ (values["Tooltips"], "0");
    EXPECT_EQ (values["TakeOverDefaultDevices"], "0");

    // A second object reads the file from scratch, so the values below cannot be left over in
    // memory.
    ApplicationSettings settings;
    EXPECT_EQ (settings.outputDevice.get(), "Speakers <USB>");
    EXPECT_EQ (settings.recording.get(), ApplicationSettings::RecordingType::multiTrack);
    EXPECT_EQ (settings.compression.get(), ApplicationSettings::CompressionType::wav);
    EXPECT_EQ (settings.latency.get(), ApplicationSettings::LatencyType::ultraLow);
    EXPECT_EQ (settings.language.get(), "en");
    EXPECT_EQ (settings.closeAction.get(), CloseAction::quit);
    EXPECT_FALSE (settings.tooltips.get());
    EXPECT_EQ (settings.windowState.get(), "10 20 1280 800");
    EXPECT_TRUE (settings.dontCheckManifest.get());
    EXPECT_EQ (settings.localContentsPath.get(), "/media/recordings & takes");
    EXPECT_FALSE (settings.takeOverDefaultDevices.get());
}

TEST_F (SettingsFile, StoredNumbersAndIgnoredKeys)
{
    struct Case
    {
        const char* label;
        juce::StringPairArray stored;
        // Expected values as plain numbers, because some cases lie outside the enums. With nothing
        // stored they are 1 (low), 0 (stereo) and 0 (ask).
        int latency, recording, closeAction;
        bool tooltips;
    };

    auto pairs = [] (std::initializer_list<std::pair<const char*, const char*>> list) {
        juce::StringPairArray a;
        for (const auto& [k, v] : list)
            a.set (k, v);
        return a;
    };

    const Case cases[] = {
        { "language and compression entries have no effect", pairs ({ { "Language", "fr" }, { "Compression", "1" } }), 1, 0, 0, true },
        { "tooltips off", pairs ({ { "Tooltips", "0" } }), 1, 0, 0, false },
        { "numbers outside their range are kept", pairs ({ { "Latency", "7" }, { "Recording", "-3" } }), 7, -3, 0, true },
        { "close action in range", pairs ({ { "CloseAction", "1" } }), 1, 0, 1, true },
        { "close action too large asks", pairs ({ { "CloseAction", "3" } }), 1, 0, 0, true },
        { "negative close action asks", pairs ({ { "CloseAction", "-1" } }), 1, 0, 0, true },
        { "close action that is no number asks", pairs ({ { "CloseAction", "minimise" } }), 1, 0, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Must come before the object below, which loads the file on construction. Each case
        // overwrites what the previous one left.
        writeFile (fileWith (c.stored));

        ApplicationSettings settings;
        EXPECT_EQ (static_cast<int> (settings.latency.get()), c.latency);
        EXPECT_EQ (static_cast<int> (settings.recording.get()), c.recording);
        // Unlike latency and recording, which keep 7 and -3, the close action falls back to 0 for
        // anything but a valid choice: 3, -1 and a word all end as ask.
        EXPECT_EQ (static_cast<int> (settings.closeAction.get()), c.closeAction);
        EXPECT_EQ (settings.tooltips.get(), c.tooltips);
        EXPECT_EQ (settings.language.get(), "en");
        EXPECT_EQ (settings.compression.get(), ApplicationSettings::CompressionType::wav);
    }
}

TEST_F (SettingsFile, DamagedFileLoadsDefaultsAndIsReplacedByAValidOne)
{
    const auto bytesOf = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };
    // Gives 200 bytes, of which the truncated case keeps 100. The cut falls ten bytes into the
    // OutputDevice line, after a complete CloseAction entry, so the expected ask shows that
    // nothing is salvaged from the intact part.
    const auto valid = fileWith ([] {
        juce::StringPairArray a;
        a.set ("CloseAction", "2");
        a.set ("OutputDevice", "Headphones");
        a.set ("WindowState", "0 0 800 600");
        return a;
    }());

    const auto deep = [] {
        juce::MemoryOutputStream text;
        text << "<PROPERTIES>";
        // The "/>" stands inside the quoted value and closes nothing, so each round opens one more
        // level: 200,000 nested elements with no end tags.
        for (int i = 0; i < 200000; ++i)
            text << "<VALUE name=\"a/>\">";
        return text.getMemoryBlock();
    }();

    // The framework's reader ran past the end of this text, which is not UTF-8.
    const auto notUtf8 = [] {
        juce::MemoryOutputStream b;
        juce::Base64::convertFromBase64 (b, "PD94bWwgVVRGLTgiPz4KCjxQUk9QRVJUSUVTPgogIDxWQUxVRSBuYW1lPSJEb250Q2hlY2stMCI/PgoKPFBST1BFUlRJRVM+CiBNYW5pZmVzdCIgdmFsPSIwIi8+CiB0aCIgdmFsPSImbHQ7eC8mZ3Q7Ii8+Cjwv////////////////////////////////UFJPUEVSVElFUz4K");
        return b.getMemoryBlock();
    }();

    const struct
    {
        const char* label;
        juce::MemoryBlock bytes;
        bool setAside;  // kept beside the new file as "*.damaged"
    } cases[] = {
        { "truncated", juce::MemoryBlock (valid.toRawUTF8(), (size_t) valid.getNumBytesAsUTF8() / 2), false },
        { "empty", juce::MemoryBlock(), false },
        { "another root element", bytesOf ("<SESSION><VALUE name=\"CloseAction\" val=\"2\"/></SESSION>"), false },
        { "random bytes", [] { juce::MemoryBlock b (4096); juce::Random r (5); r.fillBitsRandomly (b.getData(), b.getSize()); return b; }(), true },
        { "not UTF-8", notUtf8, true },
        { "nested far too deep", deep, true },
        { "binary header with a huge count", [] { juce::MemoryOutputStream m; m.write ("PROP", 4); m.writeInt (0x7fffffff); return m.getMemoryBlock(); }(), true },
        { "far too large", juce::MemoryBlock (2 << 20, true), true },
        // the framework's reader loops for ever on text after a processing instruction inside an element
        { "processing instruction inside an element", bytesOf ("<PROPERTIES><?" "?>P"), true },
        { "declaration inside a value", bytesOf ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"CloseAction\" va<?xml ?>l=\"1\"/>\n</PROPERTIES>"), true },
    };

    // Only the last extension is replaced, so the name becomes "TALMIR COHERA.settings.damaged",
    // next to the settings file.
    const auto aside = settingsFile().withFileExtension (".settings.damaged");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        {
            // The scope ends before the file is parsed, so that the replacement has been written
            // by then.
            ApplicationSettings settings;
            EXPECT_EQ (settings.closeAction.get(), CloseAction::ask);
            EXPECT_EQ (settings.windowState.get(), "");
        }

        const auto values = parsedValues();
        EXPECT_EQ (values.count ("<unparsed>"), 0u);
        // Present only in a newly written file, as none of the damaged inputs holds a readable
        // entry of this name.
        EXPECT_EQ (values.count ("DontCheckManifest"), 1u);

        if (c.setAside)
        {
            juce::MemoryBlock kept;
            EXPECT_TRUE (aside.loadFileAsData (kept));
            EXPECT_EQ (kept, c.bytes);
        }

        // Works in both directions: the first three cases must leave no copy behind.
        EXPECT_EQ (aside.existsAsFile(), c.setAside);
        // Otherwise this copy would still be there for the next case and could hide a missing one
        // or fail a case that expects none.
        aside.deleteFile();
    }
}
