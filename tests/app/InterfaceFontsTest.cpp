/*
 * Checks the names of the interface typefaces: which one is chosen for a language and style, what
 * the fonts built from them report, and what the made font files carry. The choice is tested by
 * direct calls, and where the current language is changed it is put back afterwards. The files are
 * read by an outside tool, and the installation check also runs in a separate program that is
 * shown a chosen set of them.
 */
#include <app/shell/InterfaceFonts.h>
#include <app/shell/Localisation.h>

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
const juce::File madeFonts (MIXORA_MADE_FONTS_DIR);

const char* const madeFiles[] = { "TALMIRNotoSansHindi-R.ttf", "TALMIRNotoSansHindi-B.ttf",
                                  "TALMIRNotoSansCJKSC-R.otf", "TALMIRNotoSansCJKSC-B.otf" };

/** Runs a program and returns what it printed; "<failed>" when it did not start or failed. */
juce::String runAndRead (const juce::StringArray& args)
{
    juce::ChildProcess child;
    if (! child.start (args, juce::ChildProcess::wantStdOut))
        return "<failed>";

    // Reads until the child closes its output, so a long answer cannot fill the pipe and leave the
    // child stuck; the exit code is looked at afterwards.
    const auto output = child.readAllProcessOutput();
    return child.getExitCode() == 0 ? output : "<failed>";
}

/** What a fresh process of the program answers when the framework's font scan sees only these files. */
juce::String fontCheckWithOnly (const juce::StringArray& files)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-fonts-" + juce::String (::getpid()), "", false);
    dir.createDirectory();

    for (const auto& f : files)
        madeFonts.getChildFile (f).createSymbolicLink (dir.getChildFile (f), true);

    // The font path is set through env, for the child alone, and a new process makes its own font
    // scan, so one answer cannot carry over to the next.
    const auto answer = runAndRead ({ "/usr/bin/env", "JUCE_FONT_PATH=" + dir.getFullPathName(), MIXORA_FONT_PROBE }).trim();
    // Symbolic links are not followed by default, so this removes the links and leaves the made
    // fonts.
    dir.deleteRecursively();
    return answer;
}
} // namespace

TEST (InterfaceFonts, FamilyNames)
{
    // The language is compared with case, so HI falls to the CJK family like en and zh. Styles 2
    // and -1 get no letter: their names end in a space.
    const struct
    {
        int style;
        const char* language;
        const char* name;
    } cases[] = {
        { 0, "hi", "TALMIR Noto Sans Hindi R" },
        { 1, "hi", "TALMIR Noto Sans Hindi B" },
        { 1, "HI", "TALMIR Noto Sans CJK SC B" },
        { 0, "en", "TALMIR Noto Sans CJK SC R" },
        { 1, "zh", "TALMIR Noto Sans CJK SC B" },
        { 0, "", "TALMIR Noto Sans CJK SC R" },
        { 2, "en", "TALMIR Noto Sans CJK SC " },
        { -1, "hi", "TALMIR Noto Sans Hindi " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.style) + " " + c.language);
        EXPECT_EQ (getUIFontFamilyName (c.style, c.language), c.name);
    }

    EXPECT_EQ (getRequiredFontNames(), juce::StringArray ({ "TALMIR Noto Sans Hindi R", "TALMIR Noto Sans Hindi B",
                                                           "TALMIR Noto Sans CJK SC R", "TALMIR Noto Sans CJK SC B" }));
}

TEST (InterfaceFonts, FontsFollowTheInterfaceLanguage)
{
    const auto previous = uiLanguage;

    setUILanguage ("hi");
    auto font = getUIFont (17.0f, 1);
    EXPECT_EQ (font.getTypefaceName(), "TALMIR Noto Sans Hindi B");
    EXPECT_EQ (font.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);

    setUILanguage ("HI");
    EXPECT_EQ (getUIFont (12.0f, 1).getTypefaceName(), "TALMIR Noto Sans CJK SC B");

    setUILanguage ("en");
    auto pointFont = getUIFontForPointHeight (14.0f, 0);
    EXPECT_EQ (pointFont.getTypefaceName(), "TALMIR Noto Sans CJK SC R");
    EXPECT_NEAR (pointFont.getHeightInPoints(), 14.0f, 0.01f);

    setUILanguage (previous);
}

TEST (InterfaceFonts, InstalledAfterSetUp)
{
    EXPECT_TRUE (areRequiredFontsInstalled()) << "run scripts/setup to make and install the interface typefaces";
}

TEST (InterfaceFonts, MadeFilesCarryTheFourFamilyNames)
{
    juce::StringArray args { "/usr/bin/fc-scan", "--format", "%{family}\n" };
    for (const auto* f : madeFiles)
        args.add (madeFonts.getChildFile (f).getFullPathName());

    // Trimmed first, so the last line break adds no empty entry; sorted, so the order of the files
    // does not matter.
    auto families = juce::StringArray::fromLines (runAndRead (args).trim());
    families.sort (false);
    EXPECT_EQ (families, juce::StringArray ({ "TALMIR Noto Sans CJK SC B", "TALMIR Noto Sans CJK SC R",
                                              "TALMIR Noto Sans Hindi B", "TALMIR Noto Sans Hindi R" }));

    for (const auto* licence : { "LICENSE-fonts-noto-core.txt", "LICENSE-fonts-noto-cjk.txt" })
        EXPECT_TRUE (madeFonts.getChildFile (licence).getSize() > 0) << licence;
}

TEST (InterfaceFonts, CheckFailsWhenAnyFaceIsMissing)
{
    // The full set goes first: without its installed answer, the missing ones below could come
    // from a probe that does not work.
    const juce::StringArray all (madeFiles, 4);
    EXPECT_EQ (fontCheckWithOnly (all), "installed");

    for (const auto* removed : madeFiles)
    {
        SCOPED_TRACE (removed);
        auto rest = all;
        rest.removeString (removed);
        EXPECT_EQ (fontCheckWithOnly (rest), "missing");
    }
}
