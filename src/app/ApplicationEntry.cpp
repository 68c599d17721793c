#include "ApplicationEntry.h"

#include "MixoraApplication.h"

#include <platform/instance/InstanceHandover.h>
#include <sync/StringConstants.h>

namespace
{
juce::JUCEApplicationBase* createMixoraApplication()
{
    return new MixoraApplication();
}
} // namespace

int runMixoraApplication (int argc, char* argv[])
{
    // The framework's own single-instance rule cannot reach the running instance here, so a second
    // launch asks it through our socket and leaves.
    if (platform::instance::InstanceHandover::handOverToRunningInstance (Consts::programName))
        return 0;

    juce::JUCEApplicationBase::createInstance = &createMixoraApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
