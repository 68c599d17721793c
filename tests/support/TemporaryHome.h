#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace testsupport
{
/** Points HOME at a fresh folder (and unsets XDG_CONFIG_HOME) while it lives, so settings files land
    in <home>/.config; restores both afterwards. */
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    juce::File getHome() const { return home; }
    juce::File settingsFile() const { return home.getChildFile (".config/TALMIR/TALMIR COHERA.settings"); }

private:
    juce::File home;
    std::map<std::string, std::string> saved;
};
} // namespace testsupport
