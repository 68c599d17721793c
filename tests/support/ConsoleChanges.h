#pragma once

#include <sync/Identifiers.h>

#include <juce_data_structures/juce_data_structures.h>

#include <set>
#include <string>

namespace testsupport
{
/** Every property the console's own tree takes from the client, as "NODE[index].property" (the pad's
    or the effect set's index when the node has one). */
class ConsoleChanges : private juce::ValueTree::Listener
{
public:
    explicit ConsoleChanges (juce::ValueTree consoleTree) : tree (consoleTree) { tree.addListener (this); }
    ~ConsoleChanges() override { tree.removeListener (this); }

    std::multiset<std::string> names;

private:
    void valueTreePropertyChanged (juce::ValueTree& n, const juce::Identifier& property) override
    {
        auto label = n.getType().toString();

        if (n.hasProperty (IDs::padIdx))
            label << "[" << n[IDs::padIdx].toString() << "]";
        else if (n.hasProperty (IDs::effectsIdx))
            label << "[" << n[IDs::effectsIdx].toString() << "]";

        names.insert ((label + "." + property.toString()).toStdString());
    }

    juce::ValueTree tree;
};
} // namespace testsupport
