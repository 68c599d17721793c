#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;

namespace platform::tray
{
/** A notification-area item on the session bus, for desktops that show tray icons through a
    StatusNotifierWatcher: the item (org.kde.StatusNotifierItem) with its icon as pixmap data, and its
    menu (com.canonical.dbusmenu). A host's Activate is the left click; a clicked menu item reports its
    id. Message thread only: the bus is served from a timer on the message thread. */
class StatusNotifierItem : private juce::Timer
{
public:
    /** One picture: width x height pixels, four bytes each, A R G B, rows top to bottom, alpha not
        premultiplied. */
    struct Pixmap
    {
        int width = 0, height = 0;
        std::vector<std::uint8_t> argb;
    };

    struct MenuItem
    {
        int id;              // reported by onMenuItemClicked; above 0
        std::string label;
    };

    struct Description
    {
        std::string id;                      // stable name of the program
        std::string title;                   // shown as the item's title and tooltip
        std::vector<Pixmap> icon;            // the same picture at one or more sizes
        std::vector<MenuItem> menu;
        std::function<void()> onActivate;
        std::function<void (int id)> onMenuItemClicked;
    };

    /** Registers the item with the session bus's watcher. Null when there is no session bus or no
        watcher runs on it, or the watcher refuses the item. */
    static std::unique_ptr<StatusNotifierItem> registerWithWatcher (Description description);

    ~StatusNotifierItem() override;

    /** The item's bus name, as registered with the watcher. */
    const std::string& getServiceName() const noexcept { return serviceName; }

private:
    StatusNotifierItem (DBusConnection* connection, std::string serviceName, Description description);

    friend struct BusDispatch;

    void timerCallback() override;
    /** Answers a call to one of the item's objects; false when it is not the item's to answer. */
    bool handleItemMessage (DBusMessage* message);
    bool handleMenuMessage (DBusMessage* message);

    DBusConnection* connection;
    std::string serviceName;
    Description description;

    JUCE_DECLARE_NON_COPYABLE (StatusNotifierItem)
};
} // namespace platform::tray
