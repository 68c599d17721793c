#include "TrayIcon.h"

#include <MixoraResources.h>

namespace
{
/** The picture as the bus carries it: A R G B bytes, alpha not premultiplied. */
platform::tray::StatusNotifierItem::Pixmap toPixmap (const juce::Image& image)
{
    platform::tray::StatusNotifierItem::Pixmap pixmap;
    pixmap.width = image.getWidth();
    pixmap.height = image.getHeight();
    pixmap.argb.reserve ((size_t) (pixmap.width * pixmap.height * 4));

    for (int y = 0; y < pixmap.height; ++y)
    {
        for (int x = 0; x < pixmap.width; ++x)
        {
            const auto colour = image.getPixelAt (x, y);
            pixmap.argb.insert (pixmap.argb.end(), { colour.getAlpha(), colour.getRed(), colour.getGreen(), colour.getBlue() });
        }
    }

    return pixmap;
}
} // namespace

TrayIcon::TrayIcon (const juce::String& applicationName, QuitHandler* handler)
    : quitHandler (handler)
{
    picture = juce::ImageFileFormat::loadFrom (MixoraResources::TrayIcon_png, MixoraResources::TrayIcon_pngSize);
    if (! picture.isValid())
        return;

    hasEntry = true;

    platform::tray::StatusNotifierItem::Description item;
    item.id = applicationName.toStdString();
    item.title = applicationName.toStdString();
    item.icon.push_back (toPixmap (picture.convertedToFormat (juce::Image::ARGB)));
    item.menu = { { openItem, TRANS ("OPEN").toStdString() }, { quitItem, TRANS ("QUIT").toStdString() } };
    juce::Component::SafePointer<TrayIcon> self (this);
    item.onActivate = [self] {
        if (auto* icon = self.getComponent())
            icon->quitHandler->showWindowRequested();
    };
    item.onMenuItemClicked = [self] (int id) {
        if (auto* icon = self.getComponent())
            icon->menuItemChosen (id);
    };

    statusNotifierItem = platform::tray::StatusNotifierItem::registerWithWatcher (std::move (item));
    if (statusNotifierItem != nullptr)
        return;

    setIconImage (picture, picture);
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
