/*
 * Joins a client to a console peer over an in-memory link, waits on the message loop for the new
 * root, and builds nested trees for tests.
 */
#include "ConsoleRig.h"

#include "MessageLoop.h"

namespace testsupport
{
namespace
{
// Counts the client's change broadcasts, so connect can wait for the announcement of a new root.
struct BroadcastCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

ConsoleRig::ConsoleRig (juce::ValueTree consoleState)
    : peer (consoleState, link)
{
    client.addConnection (link);
}

bool ConsoleRig::connect()
{
    BroadcastCounter counter;
    // Listening starts before the link comes up, so the announcement cannot be missed.
    client.addChangeListener (&counter);
    link->bringUp();
    const auto announced = runMessageLoopUntil ([&] { return counter.count > 0; });
    // The counter lives on this stack frame, so it is removed on success and on timeout alike
    // before the function returns.
    client.removeChangeListener (&counter);
    return announced && client.isSynced();
}

juce::ValueTree node (const juce::Identifier& type,
                      std::initializer_list<std::pair<juce::Identifier, juce::var>> properties,
                      std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree tree (type);

    for (const auto& [name, value] : properties)
        tree.setProperty (name, value, nullptr);

    for (const auto& child : children)
        tree.appendChild (child, nullptr);

    return tree;
}
} // namespace testsupport
