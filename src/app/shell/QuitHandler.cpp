#include "QuitHandler.h"

QuitHandler::QuitHandler (CloseActionProperty* closeActionToRead)
    : closeAction (closeActionToRead)
{
    closeRequested.connect (&QuitHandler::onCloseRequested, this);
}

void QuitHandler::onCloseRequested()
{
    if (closeAction == nullptr)
        return;

    switch (static_cast<int> (closeAction->get()))
    {
        case 0:
            // A close from the tray or the task bar brings the window back before asking.
            showWindowRequested();
            quitPromptRequested();
            break;
        case 1:
            quitRequested();
            break;
        case 2:
            hideToTrayRequested();
            break;
        default:
            break;
    }
}
