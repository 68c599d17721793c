/*
 * Names the applications of the family, makes a lock from a name and probes those locks to find
 * one that is running.
 */
#include "InstanceLocks.h"

// The text shown to the user is also the lock's name: after a change it no longer matches a
// program still using the old one.
juce::String getAppDisplayName (int kind)
{
    switch (kind)
    {
        case AppKind::dravelApp:      return "Dravel App";
        case AppKind::quarroMobile:   return "Quarro Mobile";
        case AppKind::jinsel:         return "Jinsel";
        case AppKind::earlierMixora:  return "Mixora";
        case AppKind::cohera:         return "TALMIR COHERA";
        default:                      return {};
    }
}

std::unique_ptr<platform::instance::UserInstanceLock> makeAppInstanceLock (int kind)
{
    return std::make_unique<platform::instance::UserInstanceLock> (getAppDisplayName (kind));
}

std::optional<int> findRunningSibling()
{
    for (auto kind : AppKind::siblingTable)
    {
        // This process may hold that lock itself, so probing it could report the program as its
        // own sibling.
        if (kind == AppKind::cohera)
            continue;

        // Entered means nobody else holds it; deleting the probe releases it at once.
        const bool entered = makeAppInstanceLock (kind)->enter (0);

        if (! entered)
            return kind;
    }

    return std::nullopt;
}
