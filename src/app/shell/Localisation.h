#pragma once

#include <sync/StringConstants.h>

#include <juce_core/juce_core.h>

/** The interface language code that picks the interface typeface; start-up copies the settings'
    language into it. The same string as Consts::interfaceLanguage. Message thread only. */
inline juce::String& uiLanguage = Consts::interfaceLanguage;

/** Replaces uiLanguage. */
void setUILanguage (const juce::String& code);

/** Makes the built-in translation table, with keys matched ignoring case, the framework's current
    translations (deleting the previous set). Every language code loads the same table. */
void loadLocalisation (const juce::String& languageCode);

/** The built-in translation table as text. */
juce::String getBuiltInTranslationText();
