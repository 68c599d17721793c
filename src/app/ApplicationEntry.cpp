#include "ApplicationEntry.h"

#include "MixoraApplication.h"

#include <platform/instance/InstanceHandover.h>
#include <platform/instance/UserInstanceLock.h>
#include <sync/StringConstants.h>

namespace
{
// How long a second launch keeps trying to reach an instance that is still starting up.
constexpr int handOverPatienceMs = 10000;

juce::JUCEApplicationBase* createMixoraApplication()
{
    return new MixoraApplication();
}
} // namespace

int runMixoraApplication (int argc, char* argv[])
{
    // One instance per user. The framework's own single-instance rule is a lock shared by every user
    // of the computer and cannot reach the running instance here, so the program keeps the rule
    // itself: a lock of the user's own, held for the whole process (restarts included), and a second
    // launch asks the running instance through our socket to show itself, then leaves.
    platform::instance::UserInstanceLock launchLock ("juceAppLock_" + Consts::programName);

    if (! launchLock.enter (0))
    {
        // The running one may still be starting up and not listening yet.
        for (int waited = 0; waited < handOverPatienceMs; waited += 100)
        {
            if (platform::instance::InstanceHandover::handOverToRunningInstance (Consts::programName))
                break;
            juce::Thread::sleep (100);
        }
        return 0;
    }

    juce::JUCEApplicationBase::createInstance = &createMixoraApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
