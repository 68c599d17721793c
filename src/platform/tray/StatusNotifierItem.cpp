/*
 * Serves a tray icon and its menu as two D-Bus objects on a private session bus connection.
 * registerWithWatcher opens the connection, claims a bus name, builds the item and tells the
 * watcher about it; a failing step closes the connection and gives null. A timer then polls the
 * bus, and libdbus hands each message to BusDispatch, which picks the item or menu handler by
 * object path. Both handlers try introspection and properties before their own methods, and build
 * replies from the description with the append helpers. User callbacks are queued on the message
 * thread, so they run after the reply is sent.
 */
#include "StatusNotifierItem.h"

#include <dbus/dbus.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform::tray
{
namespace
{
// Used as the watcher's bus name and also as the interface of the registration call.
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
// Hosts learn this path from the item's Menu property, so the property, the registration and the
// dispatch must all use this constant.
constexpr const char* menuPath = "/MenuBar";
constexpr const char* menuInterface = "com.canonical.dbusmenu";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* introspectableInterface = "org.freedesktop.DBus.Introspectable";
// registerWithWatcher blocks its caller for up to this long, so a watcher that hangs delays the
// program by two seconds at most in that call.
constexpr int watcherTimeoutMs = 2000;

// Both objects answer Introspect with their own interface followed by the two standard ones.
constexpr const char* introspectionHead = R"xml(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
)xml";

// Closes the node element that introspectionHead opens, so it has to come last. Set is not listed
// because answerProperties handles just Get and GetAll.
constexpr const char* introspectionTail = R"xml(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
)xml";

// The names and types here must agree with the list in itemProperties, and the methods with those
// handleItemMessage accepts; nothing checks this at build time.
constexpr const char* itemInterfaceXml = R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/><signal name="NewIcon"/><signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
)xml";

// Must agree with menuProperties and with the argument order that handleMenuMessage reads and
// writes.
constexpr const char* menuInterfaceXml = R"xml(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/><arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
  </interface>
)xml";

/** The session bus's address, without starting a bus: the environment's, else the user's runtime
    folder's socket. Empty when neither exists. */
std::string sessionBusAddress()
{
    // A variable that is set but empty counts as unset, and the search goes on to the runtime
    // folder.
    if (const char* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
        return address;

    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0)
    {
        // With XDG_RUNTIME_DIR=/run/user/1000 the socket looked for is /run/user/1000/bus and the
        // result is unix:path=/run/user/1000/bus. A plain file or folder of that name is passed
        // over.
        const std::string socket = std::string (runtime) + "/bus";
        struct stat info {};
        if (::stat (socket.c_str(), &info) == 0 && S_ISSOCK (info.st_mode))
            return "unix:path=" + socket;
    }

    // registerWithWatcher takes the empty address as "no session bus" and gives up before it
    // touches libdbus.
    return {};
}

//==============================================================================
void appendString (DBusMessageIter* iter, const std::string& text)
{
    // libdbus wants the address of the char pointer, not the pointer itself, hence the local. The
    // text must be valid UTF-8, and it ends at the first null character.
    const char* chars = text.c_str();
    dbus_message_iter_append_basic (iter, DBUS_TYPE_STRING, &chars);
}

void appendObjectPath (DBusMessageIter* iter, const char* path)
{
    dbus_message_iter_append_basic (iter, DBUS_TYPE_OBJECT_PATH, &path);
}

void appendBool (DBusMessageIter* iter, bool value)
{
    // dbus_bool_t is 32 bits wide. Passing the address of a C++ bool would make libdbus read past
    // it.
    const dbus_bool_t flag = value ? TRUE : FALSE;
    dbus_message_iter_append_basic (iter, DBUS_TYPE_BOOLEAN, &flag);
}

void appendInt (DBusMessageIter* iter, int value)
{
    const dbus_int32_t number = value;
    dbus_message_iter_append_basic (iter, DBUS_TYPE_INT32, &number);
}

void appendUint (DBusMessageIter* iter, unsigned int value)
{
    const dbus_uint32_t number = value;
    dbus_message_iter_append_basic (iter, DBUS_TYPE_UINT32, &number);
}

/** a(iiay) */
void appendPixmaps (DBusMessageIter* iter, const std::vector<StatusNotifierItem::Pixmap>& pixmaps)
{
    DBusMessageIter array;
    // An array needs its element signature up front, so that an empty list still has a type.
    // Structs take nullptr because their signature follows from what is appended.
    dbus_message_iter_open_container (iter, DBUS_TYPE_ARRAY, "(iiay)", &array);
    for (const auto& pixmap : pixmaps)
    {
        DBusMessageIter entry, bytes;
        dbus_message_iter_open_container (&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        appendInt (&entry, pixmap.width);
        appendInt (&entry, pixmap.height);
        dbus_message_iter_open_container (&entry, DBUS_TYPE_ARRAY, "y", &bytes);
        // The fixed-array call takes the address of the data pointer and a count of elements,
        // which for bytes is the byte count: a 22 x 22 picture has 22 * 22 * 4 = 1936.
        const auto* data = pixmap.argb.data();
        dbus_message_iter_append_fixed_array (&bytes, DBUS_TYPE_BYTE, &data, (int) pixmap.argb.size());
        // Containers close from the inside out; a parent iterator must not be used while a child
        // opened from it is still open.
        dbus_message_iter_close_container (&entry, &bytes);
        dbus_message_iter_close_container (&array, &entry);
    }
    dbus_message_iter_close_container (iter, &array);
}

/** Appends name => variant, with the value written by append under the variant's signature. */
template <typename Append>
void appendDictEntry (DBusMessageIter* dict, const char* name, const char* signature, Append&& append)
{
    // A dict entry holds exactly a key and then a value, so the name has to be written before the
    // variant is opened. The append callback must write one value of exactly the given signature.
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container (dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    appendString (&entry, name);
    dbus_message_iter_open_container (&entry, DBUS_TYPE_VARIANT, signature, &variant);
    append (&variant);
    dbus_message_iter_close_container (&entry, &variant);
    dbus_message_iter_close_container (dict, &entry);
}

// Writes a lone variant, as the reply to Get and the children of a menu node need it. As with dict
// entries, append must write one complete value that matches the signature.
template <typename Append>
void appendVariant (DBusMessageIter* iter, const char* signature, Append&& append)
{
    DBusMessageIter variant;
    dbus_message_iter_open_container (iter, DBUS_TYPE_VARIANT, signature, &variant);
    append (&variant);
    dbus_message_iter_close_container (iter, &variant);
}

/** A property of an object: its signature and how to write its value. */
struct Property
{
    const char* name;
    const char* signature;
    // May refer to the item's description instead of holding a copy, so a Property must not
    // outlive the item. The handlers build the lists for one message and drop them afterwards.
    std::function<void (DBusMessageIter*)> append;
};

// The result points into the given vector and is valid only as long as that vector is; null when
// no name matches.
const Property* findProperty (const std::vector<Property>& properties, const char* name)
{
    for (const auto& property : properties)
        if (std::string (property.name) == name)
            return &property;
    return nullptr;
}

/** Replies to org.freedesktop.DBus.Properties Get and GetAll for one interface's properties;
    false when the message is neither. */
bool answerProperties (DBusConnection* connection, DBusMessage* message, const char* interface,
                       const std::vector<Property>& properties)
{
    const bool get = dbus_message_is_method_call (message, propertiesInterface, "Get");
    const bool getAll = dbus_message_is_method_call (message, propertiesInterface, "GetAll");
    // A Set call ends here as well, so the properties are read-only for the bus.
    if (! get && ! getAll)
        return false;

    const char* askedInterface = nullptr;
    const char* askedName = nullptr;
    // The strings read here belong to the message: they must not be freed, nor used after the
    // message is gone. When the argument types don't match, read is false.
    const bool read = get ? dbus_message_get_args (message, nullptr, DBUS_TYPE_STRING, &askedInterface, DBUS_TYPE_STRING,
                                                   &askedName, DBUS_TYPE_INVALID)
                          : dbus_message_get_args (message, nullptr, DBUS_TYPE_STRING, &askedInterface, DBUS_TYPE_INVALID);
    DBusMessage* reply = nullptr;

    // The test of read has to come first. After a failed read askedInterface can still be null,
    // and a std::string must not be built from null.
    if (! read || std::string (askedInterface) != interface)
    {
        reply = dbus_message_new_error (message, DBUS_ERROR_INVALID_ARGS, "No such interface");
    }
    else if (get)
    {
        if (const auto* property = findProperty (properties, askedName))
        {
            reply = dbus_message_new_method_return (message);
            DBusMessageIter iter;
            dbus_message_iter_init_append (reply, &iter);
            appendVariant (&iter, property->signature, property->append);
        }
        else
        {
            reply = dbus_message_new_error (message, DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
        }
    }
    else
    {
        // GetAll returns one a{sv} dictionary with the entries in list order, written by the same
        // append functions as Get, so both calls report equal values.
        reply = dbus_message_new_method_return (message);
        DBusMessageIter iter, dict;
        dbus_message_iter_init_append (reply, &iter);
        dbus_message_iter_open_container (&iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
        for (const auto& property : properties)
            appendDictEntry (&dict, property.name, property.signature, property.append);
        dbus_message_iter_close_container (&iter, &dict);
    }

    // The connection takes its own reference to the queued message, so ours is dropped right
    // after. Without the unref each reply would leak.
    dbus_connection_send (connection, reply, nullptr);
    dbus_message_unref (reply);
    return true;
}

/** Answers Introspect with the object's own interface and the two standard ones. */
bool answerIntrospection (DBusConnection* connection, DBusMessage* message, const char* interfaceXml)
{
    if (! dbus_message_is_method_call (message, introspectableInterface, "Introspect"))
        return false;

    // The joined text must live in a named string until dbus_message_append_args has copied it,
    // since xml only points into it.
    const std::string document = std::string (introspectionHead) + interfaceXml + introspectionTail;
    const char* xml = document.c_str();
    DBusMessage* reply = dbus_message_new_method_return (message);
    dbus_message_append_args (reply, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
    dbus_connection_send (connection, reply, nullptr);
    dbus_message_unref (reply);
    return true;
}

// For methods that return nothing. A caller that waits for an answer would otherwise sit until its
// own timeout.
void sendEmptyReply (DBusConnection* connection, DBusMessage* message)
{
    DBusMessage* reply = dbus_message_new_method_return (message);
    dbus_connection_send (connection, reply, nullptr);
    dbus_message_unref (reply);
}

/** The menu item's properties (a{sv}); the root (id 0) says that it holds a submenu. */
void appendMenuProperties (DBusMessageIter* iter, const StatusNotifierItem::MenuItem* item)
{
    // A null item stands for the root throughout the menu helpers, since the root has no MenuItem
    // of its own.
    DBusMessageIter dict;
    dbus_message_iter_open_container (iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
    if (item == nullptr)
    {
        // This property tells the host that the root has children to show; the items themselves
        // lack it and are drawn as plain entries.
        appendDictEntry (&dict, "children-display", "s", [] (DBusMessageIter* v) { appendString (v, "submenu"); });
    }
    else
    {
        // The lambdas hold the raw item pointer, which is fine because appendDictEntry runs them
        // before it returns. MenuItem has no enabled or visible state, so both are constant.
        appendDictEntry (&dict, "label", "s", [item] (DBusMessageIter* v) { appendString (v, item->label); });
        appendDictEntry (&dict, "enabled", "b", [] (DBusMessageIter* v) { appendBool (v, true); });
        appendDictEntry (&dict, "visible", "b", [] (DBusMessageIter* v) { appendBool (v, true); });
    }
    dbus_message_iter_close_container (iter, &dict);
}

/** (ia{sv}av): one node of the layout, with its children when it is the root. */
void appendMenuNode (DBusMessageIter* iter, const std::vector<StatusNotifierItem::MenuItem>& items,
                     const StatusNotifierItem::MenuItem* item, bool withChildren)
{
    // Items 1 and 2 give a root (0, {children-display}, [1, 2]), where each child is a variant
    // holding a node with an empty child list. The recursion stops after one level, as children
    // are written with withChildren false and a non-null item.
    DBusMessageIter node, children;
    dbus_message_iter_open_container (iter, DBUS_TYPE_STRUCT, nullptr, &node);
    appendInt (&node, item == nullptr ? 0 : item->id);
    appendMenuProperties (&node, item);
    // Opened for leaves too: the node's signature demands the third field, even when it is empty.
    dbus_message_iter_open_container (&node, DBUS_TYPE_ARRAY, "v", &children);
    if (item == nullptr && withChildren)
        for (const auto& child : items)
            appendVariant (&children, "(ia{sv}av)", [&] (DBusMessageIter* v) { appendMenuNode (v, items, &child, false); });
    dbus_message_iter_close_container (&node, &children);
    dbus_message_iter_close_container (iter, &node);
}

// Null for an unknown id, but also for 0, as item ids are above 0. Callers that accept the root
// must therefore test the id as well as the pointer. With duplicate ids the first item wins.
const StatusNotifierItem::MenuItem* findMenuItem (const std::vector<StatusNotifierItem::MenuItem>& items, int id)
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

/** The ids of an array of int32 at iter. */
std::vector<int> readIds (DBusMessageIter* iter)
{
    // An argument of another type gives an empty list, the same as an empty array does;
    // GetGroupProperties takes both to mean all items.
    std::vector<int> ids;
    if (dbus_message_iter_get_arg_type (iter) != DBUS_TYPE_ARRAY || dbus_message_iter_get_element_type (iter) != DBUS_TYPE_INT32)
        return ids;

    DBusMessageIter element;
    dbus_message_iter_recurse (iter, &element);
    // Past the last element the type reads as invalid, which ends the loop.
    while (dbus_message_iter_get_arg_type (&element) == DBUS_TYPE_INT32)
    {
        dbus_int32_t id = 0;
        dbus_message_iter_get_basic (&element, &id);
        ids.push_back (id);
        dbus_message_iter_next (&element);
    }
    return ids;
}

// Some entries capture d by reference, so d must outlive the list. The caller passes the item's
// own description member, which does.
std::vector<Property> itemProperties (const StatusNotifierItem::Description& d)
{
    // Copies the text into the returned lambda, since the argument is gone by the time the
    // property is written.
    const auto text = [] (std::string value) {
        return [value] (DBusMessageIter* v) { appendString (v, value); };
    };
    // For the overlay and attention pictures, which the item does not use: the property is still
    // answered, with an array of no entries.
    const auto noPixmaps = [] (DBusMessageIter* v) { appendPixmaps (v, {}); };

    return {
        { "Category", "s", text ("ApplicationStatus") },
        { "Id", "s", text (d.id) },
        { "Title", "s", text (d.title) },
        { "Status", "s", text ("Active") },
        { "WindowId", "i", [] (DBusMessageIter* v) { appendInt (v, 0); } },
        { "IconName", "s", text ("") },
        { "IconPixmap", "a(iiay)", [&d] (DBusMessageIter* v) { appendPixmaps (v, d.icon); } },
        { "OverlayIconName", "s", text ("") },
        { "OverlayIconPixmap", "a(iiay)", noPixmaps },
        { "AttentionIconName", "s", text ("") },
        { "AttentionIconPixmap", "a(iiay)", noPixmaps },
        { "AttentionMovieName", "s", text ("") },
        { "IconThemePath", "s", text ("") },
        { "ToolTip", "(sa(iiay)ss)",
          [&d] (DBusMessageIter* v) {
              // The four fields are icon name, icon pictures, title and body text, in that order.
              // Just the title is filled; the others are empty but must be present to match the
              // signature.
              DBusMessageIter tip;
              dbus_message_iter_open_container (v, DBUS_TYPE_STRUCT, nullptr, &tip);
              appendString (&tip, "");
              appendPixmaps (&tip, {});
              appendString (&tip, d.title);
              appendString (&tip, "");
              dbus_message_iter_close_container (v, &tip);
          } },
        { "ItemIsMenu", "b", [] (DBusMessageIter* v) { appendBool (v, false); } },
        { "Menu", "o", [] (DBusMessageIter* v) { appendObjectPath (v, menuPath); } },
    };
}

// All values are constants, so unlike itemProperties this list depends on no item.
std::vector<Property> menuProperties()
{
    return {
        { "Version", "u", [] (DBusMessageIter* v) { appendUint (v, 3); } },
        { "TextDirection", "s", [] (DBusMessageIter* v) { appendString (v, "ltr"); } },
        { "Status", "s", [] (DBusMessageIter* v) { appendString (v, "normal"); } },
        { "IconThemePath", "as",
          [] (DBusMessageIter* v) {
              DBusMessageIter paths;
              // Opening and closing at once writes an empty string array, so the variant still
              // holds a value of its declared type.
              dbus_message_iter_open_container (v, DBUS_TYPE_ARRAY, "s", &paths);
              dbus_message_iter_close_container (v, &paths);
          } },
    };
}

// libdbus requires a private connection to be closed before its last reference is dropped. Use it
// just for connections from dbus_connection_open_private; shared ones must not be closed.
void closeConnection (DBusConnection* connection)
{
    dbus_connection_close (connection);
    dbus_connection_unref (connection);
}
} // namespace

//==============================================================================
/** libdbus's entry into the item's objects. */
struct BusDispatch
{
    // Both paths are registered with this one function, so the path decides which handler runs. A
    // call reported as not handled gets libdbus's standard unknown-method error, so the handlers
    // need not reply to methods they don't know.
    static DBusHandlerResult handle (DBusConnection*, DBusMessage* message, void* self)
    {
        // The pointer given at registration. It stays valid because the destructor unregisters
        // both paths before the item goes away.
        auto* item = static_cast<StatusNotifierItem*> (self);
        const char* path = dbus_message_get_path (message);
        // A message may carry no path; the empty string then matches neither object.
        const std::string object = path != nullptr ? path : "";
        const bool handled = (object == itemPath && item->handleItemMessage (message))
                             || (object == menuPath && item->handleMenuMessage (message));
        return handled ? DBUS_HANDLER_RESULT_HANDLED : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
};

// The order matters: the connection must be registered with the bus before any other bus call, and
// the object paths must exist before the watcher hears the name. Until the item is built, each
// failure has to close the connection itself.
std::unique_ptr<StatusNotifierItem> StatusNotifierItem::registerWithWatcher (Description description)
{
    const auto address = sessionBusAddress();
    if (address.empty())
        return nullptr;

    DBusError error;
    dbus_error_init (&error);

    // A private connection is not shared with other libdbus users in the process, so the item may
    // close it and its handlers see only its own traffic.
    DBusConnection* connection = dbus_connection_open_private (address.c_str(), &error);
    if (connection == nullptr)
    {
        dbus_error_free (&error);
        return nullptr;
    }

    // With this flag on, libdbus ends the whole process when the bus goes away. Losing the bus
    // should cost no more than the icon.
    dbus_connection_set_exit_on_disconnect (connection, false);

    if (! dbus_bus_register (connection, &error) || ! dbus_bus_name_has_owner (connection, watcherName, &error))
    {
        // The error may be unset here, when the query worked and the watcher simply has no owner;
        // freeing an initialised but unset error is allowed.
        dbus_error_free (&error);
        closeConnection (connection);
        return nullptr;
    }

    // Process 4321 asks for org.kde.StatusNotifierItem-4321-1. The final number is fixed, so a
    // second item in the same process is refused while the first one holds the name, and the
    // function returns null.
    const auto name = "org.kde.StatusNotifierItem-" + std::to_string (::getpid()) + "-1";
    // Without the do-not-queue flag a taken name would put this connection in a waiting line
    // instead of failing.
    if (dbus_bus_request_name (connection, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
    {
        dbus_error_free (&error);
        closeConnection (connection);
        return nullptr;
    }

    // The item answers the watcher's questions from here on.
    std::unique_ptr<StatusNotifierItem> item (new StatusNotifierItem (connection, name, std::move (description)));

    DBusMessage* call = dbus_message_new_method_call (watcherName, "/StatusNotifierWatcher", watcherName, "RegisterStatusNotifierItem");
    const char* service = item->serviceName.c_str();
    dbus_message_append_args (call, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
    // Other messages that arrive during this wait stay queued in the connection until
    // timerCallback dispatches them. An error reply from the watcher comes back as null, just like
    // a timeout.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block (connection, call, watcherTimeoutMs, &error);
    dbus_message_unref (call);

    if (reply == nullptr)
    {
        // No closeConnection here: the item owns the connection by now, and its destructor closes
        // it on return.
        dbus_error_free (&error);
        return nullptr;
    }

    // The reply's content is not read; that it came without an error is the success.
    dbus_message_unref (reply);
    return item;
}

StatusNotifierItem::StatusNotifierItem (DBusConnection* c, std::string name, Description d)
    : connection (c), serviceName (std::move (name)), description (std::move (d))
{
    // Only the message function is set, so libdbus calls nothing when a path is unregistered.
    static const DBusObjectPathVTable table { nullptr, &BusDispatch::handle, nullptr, nullptr, nullptr, nullptr };
    dbus_connection_register_object_path (connection, itemPath, &table, this);
    dbus_connection_register_object_path (connection, menuPath, &table, this);
    // Polls 20 times a second, so a host waits about 50 ms at most for an answer while the message
    // thread is free.
    startTimer (50);
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The timer stops first so that no tick can reach a closed connection. The paths go next,
    // because libdbus holds this item's raw pointer for them.
    stopTimer();
    dbus_connection_unregister_object_path (connection, itemPath);
    dbus_connection_unregister_object_path (connection, menuPath);
    closeConnection (connection);
}

void StatusNotifierItem::timerCallback()
{
    // The bus is read without waiting; what the host asked for is answered here, on the message thread.
    if (! dbus_connection_read_write (connection, 0))
    {
        stopTimer();
        return;
    }

    // Each dispatch call handles one queued message, so the loop empties the queue within one
    // tick. If libdbus runs short of memory the loop ends too, and the next tick tries again.
    while (dbus_connection_dispatch (connection) == DBUS_DISPATCH_DATA_REMAINS)
    {
    }
}

bool StatusNotifierItem::handleItemMessage (DBusMessage* message)
{
    // The property list is built anew for each message that gets this far, so the answers reflect
    // the description as it is now.
    if (answerIntrospection (connection, message, itemInterfaceXml)
        || answerProperties (connection, message, itemInterface, itemProperties (description)))
        return true;

    for (const char* method : { "Activate", "SecondaryActivate", "ContextMenu", "Scroll" })
    {
        if (! dbus_message_is_method_call (message, itemInterface, method))
            continue;

        // Replies before anything is queued, so the host never waits for the program's own work.
        // The call's arguments, such as the click position, are not read. Only Activate goes on to
        // a callback; the other three are just acknowledged.
        sendEmptyReply (connection, message);

        // The window opens after this call has returned, so nothing it does can reach this item mid-call.
        if (std::string (method) == "Activate" && description.onActivate)
            juce::MessageManager::callAsync (description.onActivate);

        return true;
    }

    return false;
}

bool StatusNotifierItem::handleMenuMessage (DBusMessage* message)
{
    if (answerIntrospection (connection, message, menuInterfaceXml)
        || answerProperties (connection, message, menuInterface, menuProperties()))
        return true;

    const auto& items = description.menu;
    // Other event kinds, such as hovering, are dropped. The queued lambda owns copies of the
    // callback and the id, so it can still run after this item is destroyed.
    const auto clicked = [this] (int id, const char* eventId) {
        if (std::string (eventId) == "clicked" && description.onMenuItemClicked)
            juce::MessageManager::callAsync ([callback = description.onMenuItemClicked, id] { callback (id); });
    };

    // One iterator serves several branches and moves forward as they read. Without arguments
    // hasArgs is false, and the iterator must not be read.
    DBusMessageIter args;
    const bool hasArgs = dbus_message_iter_init (message, &args);
    // Every branch below either sets the reply or returns, so the shared send at the end has
    // exactly one message to deliver.
    DBusMessage* reply = nullptr;

    if (dbus_message_is_method_call (message, menuInterface, "GetLayout"))
    {
        // A missing or mistyped parent leaves 0, which asks for the root.
        dbus_int32_t parent = 0;
        if (hasArgs && dbus_message_iter_get_arg_type (&args) == DBUS_TYPE_INT32)
            dbus_message_iter_get_basic (&args, &parent);

        const auto* item = findMenuItem (items, parent);
        // Parent 0 finds no item but is valid and gives the whole menu. With items 1 and 2, parent
        // 2 gives that single node and parent 7 the error.
        if (parent != 0 && item == nullptr)
        {
            reply = dbus_message_new_error (message, DBUS_ERROR_INVALID_ARGS, "No such menu item");
        }
        else
        {
            reply = dbus_message_new_method_return (message);
            DBusMessageIter out;
            dbus_message_iter_init_append (reply, &out);
            // The layout's revision number. It can stay constant because nothing here changes the
            // menu once the item is built.
            appendUint (&out, 1);
            appendMenuNode (&out, items, item, true);
        }
    }
    else if (dbus_message_is_method_call (message, menuInterface, "GetGroupProperties"))
    {
        auto ids = hasArgs ? readIds (&args) : std::vector<int>();
        // An empty request means all the items; the root is not added.
        if (ids.empty())
            for (const auto& item : items)
                ids.push_back (item.id);

        reply = dbus_message_new_method_return (message);
        DBusMessageIter out, array;
        dbus_message_iter_init_append (reply, &out);
        dbus_message_iter_open_container (&out, DBUS_TYPE_ARRAY, "(ia{sv})", &array);
        for (int id : ids)
        {
            const auto* item = findMenuItem (items, id);
            // Unknown ids are left out instead of failing the call. With items 1 and 2, a request
            // for 0, 2 and 9 returns entries for 0 (the root's properties) and 2.
            if (id != 0 && item == nullptr)
                continue;

            DBusMessageIter entry;
            dbus_message_iter_open_container (&array, DBUS_TYPE_STRUCT, nullptr, &entry);
            appendInt (&entry, id);
            appendMenuProperties (&entry, item);
            dbus_message_iter_close_container (&array, &entry);
        }
        dbus_message_iter_close_container (&out, &array);
    }
    else if (dbus_message_is_method_call (message, menuInterface, "GetProperty"))
    {
        dbus_int32_t id = 0;
        const char* name = nullptr;
        // When the arguments don't match, item is null and the test below ends before it looks at
        // name, which may then be null too.
        const auto* item = dbus_message_get_args (message, nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)
                               ? findMenuItem (items, id)
                               : nullptr;
        if (item != nullptr && std::string (name) == "label")
        {
            reply = dbus_message_new_method_return (message);
            DBusMessageIter out;
            dbus_message_iter_init_append (reply, &out);
            appendVariant (&out, "s", [item] (DBusMessageIter* v) { appendString (v, item->label); });
        }
        else
        {
            reply = dbus_message_new_error (message, DBUS_ERROR_INVALID_ARGS, "No such menu item property");
        }
    }
    else if (dbus_message_is_method_call (message, menuInterface, "Event"))
    {
        dbus_int32_t id = 0;
        const char* eventId = nullptr;
        if (hasArgs && dbus_message_iter_get_arg_type (&args) == DBUS_TYPE_INT32)
        {
            dbus_message_iter_get_basic (&args, &id);
            // dbus_message_iter_next returns false at the last argument, so a call that carries
            // just an id is ignored.
            if (dbus_message_iter_next (&args) && dbus_message_iter_get_arg_type (&args) == DBUS_TYPE_STRING)
            {
                // eventId points into the message. That is enough, because clicked compares it at
                // once and queues only the id.
                dbus_message_iter_get_basic (&args, &eventId);
                if (findMenuItem (items, id) != nullptr)
                    clicked (id, eventId);
            }
        }
        // Sent whether or not the event led to a callback, since Event returns no value.
        reply = dbus_message_new_method_return (message);
    }
    else if (dbus_message_is_method_call (message, menuInterface, "EventGroup"))
    {
        if (hasArgs && dbus_message_iter_get_arg_type (&args) == DBUS_TYPE_ARRAY)
        {
            DBusMessageIter events;
            dbus_message_iter_recurse (&args, &events);
            while (dbus_message_iter_get_arg_type (&events) == DBUS_TYPE_STRUCT)
            {
                // Each event gets its own iterator, so one that is malformed or read only in part
                // does not disturb the step to the next.
                DBusMessageIter event;
                dbus_message_iter_recurse (&events, &event);
                dbus_int32_t id = 0;
                const char* eventId = nullptr;
                if (dbus_message_iter_get_arg_type (&event) == DBUS_TYPE_INT32)
                {
                    dbus_message_iter_get_basic (&event, &id);
                    if (dbus_message_iter_next (&event) && dbus_message_iter_get_arg_type (&event) == DBUS_TYPE_STRING)
                    {
                        dbus_message_iter_get_basic (&event, &eventId);
                        if (findMenuItem (items, id) != nullptr)
                            clicked (id, eventId);
                    }
                }
                dbus_message_iter_next (&events);
            }
        }

        reply = dbus_message_new_method_return (message);
        DBusMessageIter out, errors;
        dbus_message_iter_init_append (reply, &out);
        // The list of ids in error is always empty; events for unknown ids are skipped silently.
        dbus_message_iter_open_container (&out, DBUS_TYPE_ARRAY, "i", &errors);
        dbus_message_iter_close_container (&out, &errors);
    }
    else if (dbus_message_is_method_call (message, menuInterface, "AboutToShow"))
    {
        reply = dbus_message_new_method_return (message);
        DBusMessageIter out;
        dbus_message_iter_init_append (reply, &out);
        // False tells the host that the layout it already has is still good, in line with the
        // constant revision.
        appendBool (&out, false);
    }
    else if (dbus_message_is_method_call (message, menuInterface, "AboutToShowGroup"))
    {
        reply = dbus_message_new_method_return (message);
        DBusMessageIter out, updates, errors;
        dbus_message_iter_init_append (reply, &out);
        // Two empty arrays, first the updates needed and then the ids in error, in the order the
        // interface declares them.
        dbus_message_iter_open_container (&out, DBUS_TYPE_ARRAY, "i", &updates);
        dbus_message_iter_close_container (&out, &updates);
        dbus_message_iter_open_container (&out, DBUS_TYPE_ARRAY, "i", &errors);
        dbus_message_iter_close_container (&out, &errors);
    }
    else
    {
        // No reply exists yet at this point, so returning early leaks nothing and leaves the
        // answer to libdbus.
        return false;
    }

    dbus_connection_send (connection, reply, nullptr);
    dbus_message_unref (reply);
    return true;
}
} // namespace platform::tray
