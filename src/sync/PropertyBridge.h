#pragma once

#include <sync/Property_Base.h>

#include <functional>

/** Joins an application-side observable value to a value of another side (the console's tree) that
    may hold a different type, converting both ways. The bridge hears every `changed` of the
    application value through one slot, which the other side blocks while it writes, so that a value
    coming in does not travel back out. The application value is not owned and must outlive the
    bridge. Message thread only. */
template <typename A, typename B, typename Mutex = sigslot::detail::null_mutex>
class PropertyBridge
{
public:
    using ApplicationValue = Property_Base<Mutex, A>;

    explicit PropertyBridge (ApplicationValue& valueToBridge)
        : application (&valueToBridge),
          connection (valueToBridge.changed.connect (&PropertyBridge::update, this))
    {
    }

    virtual ~PropertyBridge() = default;

    /** The application-to-other-side path, run on every `changed` of the application value. */
    virtual void update (A value) = 0;

    std::function<B (A)> toSync;    // application value to tree value; owners may replace it
    std::function<A (B)> fromSync;  // tree value to application value; owners may replace it

protected:
    ApplicationValue* application;
    sigslot::scoped_connection connection;   // the bridge's own slot on the application value's `changed`

private:
    JUCE_DECLARE_NON_COPYABLE (PropertyBridge)
};
