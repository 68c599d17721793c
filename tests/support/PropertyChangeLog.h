#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace testsupport
{
/** Records, in order, the names of the properties that change on one node (not its children). */
class PropertyChangeLog : private juce::ValueTree::Listener
{
public:
    explicit PropertyChangeLog (juce::ValueTree node);
    ~PropertyChangeLog() override;

    std::vector<juce::Identifier> names;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree watched;
};
} // namespace testsupport
