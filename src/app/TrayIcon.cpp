#include "TrayIcon.h"

#include <MixoraResources.h>
#include <platform/tray/DockedIconSize.h>

#include <algorithm>

namespace
{
constexpr int smallestDockedSide = 22;
constexpr int dockChecks = 40;
constexpr int dockCheckIntervalMs = 250;
constexpr int dockRemaps = 3;

/** The side the docked X tray icon asks for: the height the tray gives it, at least 22 px. */
int dockedSideFor (int givenHeight) noexcept { return std::max (givenHeight, smallestDockedSide); }

unsigned long windowIdOf (const juce::Component& component)
{
    return static_cast<unsigned long> (reinterpret_cast<std::uintptr_t> (component.getWindowHandle()));
}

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

    // The window starts at the smallest side, so that the framework's own writes of its size
    // never ask the tray for less; the checks then ask for the height the tray gives. It stays
    // unmapped until a tray has docked it (now, or when one starts later): mapped on its own it
    // would be a stray window at the screen's corner, or a normal window to a window manager.
    setSize (dockedSideFor (0), dockedSideFor (0));
    if (! isOnDesktop())
        addToDesktop (0);
    platform::tray::setDockedIconSize (windowIdOf (*this), dockedSideFor (0), dockedSideFor (0));
    dock = std::make_unique<platform::tray::XEmbedDock> (windowIdOf (*this), [this] (bool docked) { dockChanged (docked); });
    setIconTooltip (applicationName);
    if (dock->isDocked())
        dockChanged (true);
}

void TrayIcon::dockChanged (bool docked)
{
    // Inside the tray the window is the tray's to map; out of it (the tray ended) it goes off screen
    // until the next tray docks it.
    setVisible (docked);
    if (docked)
    {
        keepDockedSize();
        repaint();
    }
}

bool TrayIcon::isDocked() const noexcept
{
    return dock != nullptr && dock->isDocked();
}

void TrayIcon::keepDockedSize()
{
    if (! hasEntry || statusNotifierItem != nullptr || ! isOnDesktop() || ! isDocked())
        return;

    // Asked again at once: the framework may have just replaced the hints.
    lastAskedSide = 0;
    dockChecksLeft = dockChecks;
    remapsLeft = dockRemaps;
    timerCallback();
    if (dockChecksLeft > 0)
        startTimer (dockCheckIntervalMs);
}

void TrayIcon::timerCallback()
{
    const auto window = windowIdOf (*this);
    const auto given = platform::tray::getDockedIconSize (window);
    if (! given || --dockChecksLeft <= 0)
    {
        dockChecksLeft = 0;
        stopTimer();
        return;
    }

    // The tray maps the window in its own time after docking it, and a paint that came before
    // lands nowhere: painted again at each check while it settles.
    repaint();

    const auto side = dockedSideFor (given->second);
    if (given->first < side || side != lastAskedSide)
    {
        platform::tray::setDockedIconSize (window, side, side);

        // Still narrower than asked once the tray has had the hints for a check: map it again.
        if (given->first < side && lastAskedSide == side && remapsLeft > 0
            && platform::tray::remapDockedIcon (window))
        {
            --remapsLeft;
            repaint(); // a window mapped again may come back blank
        }

        lastAskedSide = side;
    }
}

void TrayIcon::resized() { keepDockedSize(); }

void TrayIcon::moved() { keepDockedSize(); }

void TrayIcon::paint (juce::Graphics& g)
{
    // The framework sets the window's bounds once more, and with them its size hints, just before
    // the first paint of a new window.
    if (! paintedOnce)
    {
        paintedOnce = true;
        keepDockedSize();
    }

    if (statusNotifierItem == nullptr && picture.isValid())
        g.drawImage (picture, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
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
