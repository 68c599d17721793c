/*
 * Appends the property changes of one tree node to a list for as long as the log lives.
 */
#include "PropertyChangeLog.h"

namespace testsupport
{
PropertyChangeLog::PropertyChangeLog (juce::ValueTree node) : watched (node)
{
    watched.addListener (this);
}

PropertyChangeLog::~PropertyChangeLog()
{
    watched.removeListener (this);
}

void PropertyChangeLog::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A listener also hears of changes in child nodes; the comparison drops those.
    if (tree == watched)
        names.push_back (property);
}
} // namespace testsupport
