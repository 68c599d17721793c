#include "ApplicationWithLifeCycleSupport.h"

ApplicationWithLifeCycleSupport::ApplicationWithLifeCycleSupport()
{
    // The restart tears down the window whose signal asks for it, so it runs later from the message
    // loop, never inside the emission.
    // The application object outlives the message loop, so the posted call may hold it.
    restartRequested.connect ([this] { juce::MessageManager::callAsync ([this] { restart(); }); });
}

void ApplicationWithLifeCycleSupport::suspended()
{
    isSuspended.set (true);
}

void ApplicationWithLifeCycleSupport::resumed()
{
    isSuspended.set (false);
}
