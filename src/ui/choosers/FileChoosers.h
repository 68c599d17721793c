#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** How the views ask the user for one file or one folder. The program asks the desktop's own chooser
    (juce::FileChooser::launchAsync); unit tests and the test build of the program put a chooser of
    their own in its place, which answers without a dialog. Message thread only. */
class FileChoosers
{
public:
    /** What the view asks for. */
    struct Request
    {
        juce::String title;            // the chooser's title, already translated
        juce::File initialLocation;    // the folder it opens in
        juce::String patterns;         // for a file: the names it offers ("*.wav;*.mp3"); ignored for a folder
        bool folder = false;           // a folder; otherwise one existing file
    };

    /** Receives the chosen file or folder, or juce::File() when the user cancelled. */
    using Answer = std::function<void (const juce::File&)>;
    /** Asks and answers, at once or later, on the message thread. */
    using Chooser = std::function<void (const Request&, Answer)>;

    /** Asks the present chooser; the answer arrives on the message thread. */
    static void choose (const Request& request, Answer answer);
    /** Puts chooser in place of the present one; an empty one puts the desktop's back. */
    static void setChooser (Chooser chooser);
    /** The desktop's chooser, the program's own. */
    static void chooseOnDesktop (const Request& request, Answer answer);

private:
    FileChoosers() = delete;
};
