/*
 * Checks the built-in translation text, both as raw lines and through the framework's look-up
 * after loading. The fixture loads the table into the framework's global mappings before a test
 * and clears them after it, so translate works on that table in between. The last test needs no
 * table: it changes the interface language, reads it back under its two names and restores it.
 */
#include <app/shell/Localisation.h>

#include <gtest/gtest.h>

namespace
{
class BuiltInTable : public testing::Test
{
protected:
    void SetUp() override { loadLocalisation ("en"); }
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};
} // namespace

TEST_F (BuiltInTable, HeaderAndTellingRows)
{
    const auto lines = juce::StringArray::fromLines (getBuiltInTranslationText());
    // Must come first: a StringArray gives an empty string for an index past its end, so the blank
    // third line would pass on a short text.
    ASSERT_GE (lines.size(), 4);
    EXPECT_EQ (lines[0], "language:  American");
    EXPECT_EQ (lines[1], "countries: AM");
    EXPECT_EQ (lines[2], "");

    auto* table = juce::LocalisedStrings::getCurrentMappings();
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->getLanguageName(), "American");
    EXPECT_EQ (table->getCountryCodes(), juce::StringArray ("AM"));

    const std::pair<const char*, const char*> rows[] = {
        { "QUIT_PROMPT_TITLE", "COHERA can be minimized to the system tray." },
        { "QUIT_PROMPT_HINT", "Would you like COHERA to continue running in the background?" },
        { "QUIT_RUN_IN_BG", "Run in Background" },
        { "QUIT_ASK", "Ask me each time I close COHERA." },
        { "OPEN", "Open" },
        { "QUIT", "Quit" },
        { "VERSION", "Version" },
        { "RELEASE_NOTES", "Release Notes" },  // the last line
        { "ALL_RIGHTS_RESERVED", "All rights reserved." },
        { "LANGUAGE_HINT", "Switching language requires application restart" },
        { "FW_UPDATE_AVAILABLE_MESSAGE", "An update is available for this device.Would you like to update the device now?" },
        { "DELETE", "Delete" },  // a line without its semicolon
        { "STEREO_MIX_RECORDING_NAME", "StereoMix" },
        { "LOUDNESS(LUFS)", "Loudness(LUFs)" },
        { "DRAG_&_DROP", "Drag & Drop" },
        { "-6_DB_PAD", "-6 dB Pad" },
    };

    for (const auto& [key, text] : rows)
    {
        SCOPED_TRACE (key);
        EXPECT_EQ (juce::translate (key), juce::String::fromUTF8 (text));
    }
}

TEST_F (BuiltInTable, LookUps)
{
    // Keys are found whatever their case; a key without an entry comes back as it was given.
    EXPECT_EQ (juce::translate ("open"), "Open");
    EXPECT_EQ (juce::translate ("Release_Notes"), "Release Notes");
    EXPECT_EQ (juce::translate ("NOT_IN_THE_TABLE"), "NOT_IN_THE_TABLE");
    EXPECT_EQ (juce::translate ("Downloading..."), "Downloading...");

    // With the other characters dropped, equality with one line break means the text holds exactly
    // one.
    EXPECT_EQ (juce::translate ("FW_UPDATES_AVAILABLE_MESSAGE").retainCharacters ("\n"), "\n");
    EXPECT_TRUE (juce::translate ("FW_UPDATE_CRITICAL").contains ("\n\n"));
    EXPECT_FALSE (juce::translate ("FW_UPDATE_CRITICAL").contains ("\n\n\n"));
}

TEST_F (BuiltInTable, EveryLanguageLoadsTheSameTable)
{
    for (const char* code : { "zh", "fr", "de", "it", "ja", "ko", "pt", "es", "hi", "ru", "en", "xx", "" })
    {
        SCOPED_TRACE (code);
        loadLocalisation (code);
        // A failed load would show here, since translate would then give back CANCEL in capitals.
        EXPECT_EQ (juce::translate ("CANCEL"), "Cancel");
        EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "American");
    }
}

TEST (UiLanguage, IsTheSharedInterfaceLanguage)
{
    const auto previous = uiLanguage;
    setUILanguage ("hi");
    EXPECT_EQ (Consts::interfaceLanguage, "hi");
    EXPECT_EQ (uiLanguage, "hi");
    setUILanguage (previous);
}
