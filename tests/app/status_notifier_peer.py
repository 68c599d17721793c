#!/usr/bin/python3
"""A notification-area watcher and host on a private session bus, for the tray checks.

usage: status_notifier_peer.py   (DBUS_SESSION_BUS_ADDRESS names the private bus)

It owns org.kde.StatusNotifierWatcher, accepts items, and answers commands read from standard input,
one a line, with one line on standard output each:
  wait              -> "item <service>" once an item registered
  icon PATH         -> "icon <width> <height>": writes the item's first pixmap (A R G B bytes) to PATH
  title             -> "title <text>"
  menu              -> "menu <id>=<label> ...": the item's menu, through com.canonical.dbusmenu
  introspect        -> "interfaces <item's> | <menu's>": the interface names each object's
                       Introspect document declares, read with xml.etree
  activate          -> "activated": calls the item's Activate
  click ID          -> "clicked": sends the menu a "clicked" event for item ID
  quit              -> ends
Errors answer "error <text>"."""

import sys
import xml.etree.ElementTree as ElementTree

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        self.bus_name = dbus.service.BusName(WATCHER, bus)
        super().__init__(bus, "/StatusNotifierWatcher")
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # A bus name or an object path: the item lives on the caller's connection.
        self.items.append((str(sender), str(service) if service.startswith("/") else "/StatusNotifierItem"))

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"RegisteredStatusNotifierItems": dbus.Array([s for s, _ in self.items], signature="s"),
                "IsStatusNotifierHostRegistered": True, "ProtocolVersion": dbus.Int32(0)}


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    loop = GLib.MainLoop()
    pending = []

    def say(text):
        sys.stdout.write(text + "\n")
        sys.stdout.flush()

    def item():
        sender, path = watcher.items[-1]
        return bus.get_object(sender, path, introspect=False)

    def run(words):
        if words[0] == "wait":
            if not watcher.items:
                return False
            say("item " + watcher.items[-1][0])
        elif words[0] == "icon":
            pixmaps = item().Get(ITEM, "IconPixmap", dbus_interface=dbus.PROPERTIES_IFACE)
            width, height, data = pixmaps[0]
            with open(words[1], "wb") as f:
                f.write(bytes(data))
            say("icon %d %d" % (width, height))
        elif words[0] == "title":
            say("title " + str(item().Get(ITEM, "Title", dbus_interface=dbus.PROPERTIES_IFACE)))
        elif words[0] == "menu":
            sender, _ = watcher.items[-1]
            path = item().Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
            menu = bus.get_object(sender, path, introspect=False)
            _, (_, _, children) = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
            say("menu " + " ".join("%d=%s" % (c[0], c[1]["label"]) for c in children))
        elif words[0] == "introspect":
            sender, _ = watcher.items[-1]
            path = item().Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
            names = []
            for proxy in (item(), bus.get_object(sender, path, introspect=False)):
                document = ElementTree.fromstring(str(proxy.Introspect(dbus_interface=dbus.INTROSPECTABLE_IFACE)))
                names.append(" ".join(i.get("name") for i in document.findall("interface")))
            say("interfaces " + " | ".join(names))
        elif words[0] == "activate":
            item().Activate(0, 0, dbus_interface=ITEM)
            say("activated")
        elif words[0] == "click":
            sender, _ = watcher.items[-1]
            path = item().Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
            menu = bus.get_object(sender, path, introspect=False)
            menu.Event(int(words[1]), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0), dbus_interface=MENU)
            say("clicked")
        elif words[0] == "quit":
            loop.quit()
        return True

    def serve_pending():
        while pending:
            try:
                if not run(pending[0]):
                    return True   # try again later
            except dbus.DBusException as e:
                say("error " + e.get_dbus_name() + " " + str(e))
            pending.pop(0)
        return True

    def read_line(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        if line.split():
            pending.append(line.split())
        serve_pending()
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, read_line)
    GLib.timeout_add(50, serve_pending)
    say("ready")
    loop.run()


if __name__ == "__main__":
    main()
