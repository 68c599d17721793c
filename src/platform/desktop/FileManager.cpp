#include "FileManager.h"

namespace platform::desktop
{
juce::File getUserDesktopFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

bool makeUserDesktopFolder()
{
    const auto desktop = getUserDesktopFolder();
    return desktop.isDirectory() || (desktop.createDirectory().wasOk() && desktop.isDirectory());
}

bool showFolderInFileManager (const juce::File& folder, int waitMs)
{
    // A file handed to xdg-open goes to the handler of its type, which may run or install it.
    if (folder == juce::File() || ! folder.isDirectory())
        return false;

    juce::ChildProcess process;
    if (! process.start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
        return false;

    // A file manager that stays in the foreground keeps xdg-open running: it is left to run.
    if (! process.waitForProcessToFinish (waitMs))
        return false;

    return process.getExitCode() == 0;
}
} // namespace platform::desktop
