#include "ApplicationWithLifeCycleSupport.h"

ApplicationWithLifeCycleSupport::ApplicationWithLifeCycleSupport()
{
    // The restart tears down the window whose signal asks for it, so it runs later from the message
    // loop, never inside the emission.
    restartRequested.connect ([this] {
        juce::MessageManager::callAsync ([] {
            if (auto* app = dynamic_cast<ApplicationWithLifeCycleSupport*> (juce::JUCEApplicationBase::getInstance()))
                app->restart();
        });
    });
}

void ApplicationWithLifeCycleSupport::suspended()
{
    isSuspended.set (true);
}

void ApplicationWithLifeCycleSupport::resumed()
{
    isSuspended.set (false);
}
