/*
 * Replaces the shared interface language string and installs the built-in UTF-8 translation table
 * as the framework's mappings, which then own it.
 */
#include "Localisation.h"

#include <MixoraResources.h>

void setUILanguage (const juce::String& code)
{
    uiLanguage = code;
}

juce::String getBuiltInTranslationText()
{
    return juce::String::fromUTF8 (MixoraResources::Translations_txt, MixoraResources::Translations_txtSize);
}

void loadLocalisation (const juce::String&)
{
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (getBuiltInTranslationText(), true));
}
