/*
 * Checks where the product's files are placed below the user's Documents folder and which
 * recording name belongs to each channel type. The path test works inside a temporary home, which
 * must exist before the first path is asked for. The name test needs the English table installed
 * for as long as it compares names.
 */
#include <session/ProductFolders.h>

#include <support/TemporaryHome.h>

#include <gtest/gtest.h>

namespace
{
/** The built-in English table, from the same file the program embeds. */
struct EnglishTable
{
    EnglishTable()
    {
        // JUCE takes ownership of the table passed here and deletes it when it is replaced. The
        // second argument makes key lookup ignore case.
        juce::LocalisedStrings::setCurrentMappings (
            new juce::LocalisedStrings (juce::File (MIXORA_SOURCE_DIR).getChildFile ("resources/localisation/Translations.txt"), true));
    }
    // Passing null deletes the table, so later tests in the same process do not inherit the
    // English texts.
    ~EnglishTable() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};
} // namespace

TEST (ProductFolders, FilesLieInTheProductFolderOfTheDocumentsFolder)
{
    testsupport::TemporaryHome home;
    const auto documents = home.getHome().getChildFile ("Documents");

    EXPECT_EQ (productFolder(), documents.getChildFile ("Talmir Cohera"));
    EXPECT_EQ (soundsFolder(), documents.getChildFile ("Talmir Cohera/Sounds"));
    EXPECT_EQ (sessionFilePath(), documents.getChildFile ("Talmir Cohera/Talmir Cohera.zsn"));
    EXPECT_EQ (padsFilePath(), documents.getChildFile ("Talmir Cohera/Sounds/Talmir Cohera.pads"));
    EXPECT_FALSE (productFolder().exists()) << "nothing is created";

    // The user's own Documents folder, named in the user folders file; built anew on each call.
    const auto other = home.getHome().getChildFile ("Dokumente");
    ASSERT_TRUE (other.createDirectory());
    // create() also makes the missing parent folder.
    ASSERT_TRUE (home.getHome().getChildFile (".config/user-dirs.dirs").create());
    ASSERT_TRUE (home.getHome().getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));
    EXPECT_EQ (sessionFilePath(), other.getChildFile ("Talmir Cohera/Talmir Cohera.zsn"));
    EXPECT_EQ (padsFilePath().getParentDirectory(), soundsFolder());
}

TEST (ProductFolders, RecordingNamesByChannelType)
{
    EnglishTable english;
    // The index is the numeric channel type, so 6 and 16 both expect "Sounds". The loop bound must
    // match the table's length.
    const char* expected[] = { "Mic1", "Mic2", "Mic3", "Mic4", "HDMI", "USB2", "Sounds", "System", "Chat",
                               "Music", "Game", "Browser", "Virtual", "", "", "", "Sounds", "" };
    for (int type = 0; type < 18; ++type)
        EXPECT_EQ (recordingNameForType (static_cast<MixerChannelTypeMixora> (type)), expected[type]) << type;
}
