// Prints the built-in translation table as the framework's reader parsed it: the language line, then
// one "key<TAB>text" line per entry (line breaks in texts written as \n).

#include <app/shell/Localisation.h>

#include <cstdio>

int main()
{
    const juce::LocalisedStrings table (getBuiltInTranslationText(), true);
    std::printf ("language\t%s\n", table.getLanguageName().toRawUTF8());

    const auto& mappings = table.getMappings();
    for (int i = 0; i < mappings.size(); ++i)
        std::printf ("%s\t%s\n", mappings.getAllKeys()[i].toRawUTF8(),
                     mappings.getAllValues()[i].replace ("\n", "\\n").toRawUTF8());

    return 0;
}
