/*
 * Passes each request to a replaceable chooser, or to JUCE's file dialog while none is set. The
 * answer callback moves on to whichever of the two is used.
 */
#include "FileChoosers.h"

#include <memory>

namespace
{
FileChoosers::Chooser& replacement()
{
    // Built on first use, so setChooser works however early it is called.
    static FileChoosers::Chooser chooser;
    return chooser;
}
} // namespace

void FileChoosers::choose (const Request& request, Answer answer)
{
    if (auto& chooser = replacement())
        chooser (request, std::move (answer));
    else
        chooseOnDesktop (request, std::move (answer));
}

void FileChoosers::setChooser (Chooser chooser)
{
    replacement() = std::move (chooser);
}

void FileChoosers::chooseOnDesktop (const Request& request, Answer answer)
{
    // The dialog lives until its answer: the callback holds the chooser.
    auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initialLocation, request.folder ? "*" : request.patterns);
    const int flags = juce::FileBrowserComponent::openMode
                      | (request.folder ? juce::FileBrowserComponent::canSelectDirectories : juce::FileBrowserComponent::canSelectFiles);

    chooser->launchAsync (flags, [chooser, answer = std::move (answer)] (const juce::FileChooser& c) {
        const auto result = c.getResult();
        // Cancelling gives an empty File, and a result that does not exist on disk is answered the
        // same way, so callers have one failure case to handle.
        const bool valid = result != juce::File() && (result.isDirectory() || result.existsAsFile());
        answer (valid ? result : juce::File());
    });
}
