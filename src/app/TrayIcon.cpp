#include "TrayIcon.h"

#include <MixoraResources.h>

TrayIcon::TrayIcon (const juce::String& applicationName, QuitHandler* handler)
    : quitHandler (handler)
{
    const auto picture = juce::ImageFileFormat::loadFrom (MixoraResources::TrayIcon_png, MixoraResources::TrayIcon_pngSize);

    if (picture.isValid())
    {
        setIconImage (picture, picture);
        hasEntry = true;
    }

    if (hasEntry)
        setIconTooltip (applicationName);
}

void TrayIcon::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown())
    {
        quitHandler->showWindowRequested();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (openItem, TRANS ("OPEN"));
    menu.addItem (quitItem, TRANS ("QUIT"));

    const auto at = juce::Desktop::getMousePosition();
    juce::Component::SafePointer<TrayIcon> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                        [self] (int result) {
                            if (auto* icon = self.getComponent())
                                icon->menuItemChosen (result);
                        });
}

void TrayIcon::menuItemChosen (int itemId)
{
    if (itemId == openItem)
        quitHandler->showWindowRequested();
    else if (itemId == quitItem)
        quitHandler->quitRequested();
}
