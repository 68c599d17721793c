/*
 * Swaps the process's home variables for a new folder and puts them back before deleting it.
 * Instances that overlap must end in reverse order.
 */
#include "TemporaryHome.h"

#include <cstdlib>

namespace testsupport
{
namespace
{
constexpr const char* variables[] = { "HOME", "XDG_CONFIG_HOME" };
}

TemporaryHome::TemporaryHome()
{
    home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-home", "", false);
    home.createDirectory();

    // A variable that was unset gets no entry, which tells the destructor to unset it again.
    for (const char* name : variables)
        if (const char* value = std::getenv (name))
            saved[name] = value;

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
}

TemporaryHome::~TemporaryHome()
{
    for (const char* name : variables)
    {
        if (saved.count (name) != 0)
            ::setenv (name, saved[name].c_str(), 1);
        else
            ::unsetenv (name);
    }

    home.deleteRecursively();
}
} // namespace testsupport
