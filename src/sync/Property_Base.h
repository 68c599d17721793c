#pragma once

#include <sigslot/signal.hpp>

#include <juce_core/juce_core.h>

#include <cmath>
#include <mutex>
#include <type_traits>
#include <utility>

/** How Property_Base compares values. Record types with a rule of their own specialise it.

    `equal` is the compare-before-store test of `set`. `bindingEqual` is the test of the two-way
    binding's own slot, which also takes two NaNs as equal so that a NaN cannot bounce between the
    two sides without end.
*/
template <typename T, typename = void>
struct PropertyEquality
{
    static bool equal (const T& a, const T& b) { return ! (a != b); }
    static bool bindingEqual (const T& a, const T& b) { return equal (a, b); }
};

template <typename T>
struct PropertyEquality<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
    static bool equal (T a, T b) noexcept { return a == b; }
    static bool bindingEqual (T a, T b) noexcept { return a == b || (std::isnan (a) && std::isnan (b)); }
};

/** An observable value: `before` is emitted with the new value while the old one is still stored,
    `changed` after the store. `set` stores only a value that differs from the present one, so chains
    of bound values settle by themselves.

    With Mutex = sigslot::detail::null_mutex the value is used on one thread. With
    std::recursive_mutex, `set` holds `mutex` from the comparison to the end of `changed`, and both
    signals are the locking kind.
*/
template <typename Mutex, typename T>
class Property_Base
{
public:
    using value_type = T;
    using Signal = sigslot::signal_base<Mutex, T>;

    Property_Base() : value() {}
    Property_Base (const T& initial) : value (initial) {}

    /** Copies the value; the signals of the copy start empty. */
    Property_Base (const Property_Base& other) : value (other.value) {}
    /** Moves the value; the signals of the new object start empty. */
    Property_Base (Property_Base&& other) noexcept (std::is_nothrow_move_constructible_v<T>) : value (std::move (other.value)) {}

    /** Goes through `set`, so listeners hear the change. */
    Property_Base& operator= (const Property_Base& other)
    {
        if (this != &other)
            set (other.value);
        return *this;
    }

    Property_Base& operator= (Property_Base&& other)
    {
        if (this != &other)
            set (other.value);
        return *this;
    }

    Property_Base& operator= (const T& newValue)
    {
        set (newValue);
        return *this;
    }

    /** Stores and announces newValue unless it equals the present value. */
    void set (const T& newValue)
    {
        std::lock_guard<Mutex> lock (mutex);

        if (PropertyEquality<T>::equal (value, newValue))
            return;

        store (newValue);
    }

    /** Stores and announces newValue without comparing first. */
    void assign (const T& newValue)
    {
        std::lock_guard<Mutex> lock (mutex);
        store (newValue);
    }

    /** Re-announces the present value; stores nothing. */
    void notify()
    {
        std::lock_guard<Mutex> lock (mutex);
        before (value);
        changed (value);
    }

    /** One-way binding: target takes this value now and follows every later change through `assign`.
        The binding lasts as long as this value's `changed` signal; target must outlive it. */
    void bindTo (Property_Base& target)
    {
        if (! PropertyEquality<T>::equal (target.value, value))
            target.store (value);

        changed.connect (&Property_Base::assign, &target);
    }

    /** Undoes bindTo (target): target stops following; every other slot stays. */
    void unbindTo (Property_Base& target) { changed.disconnect (&Property_Base::assign, &target); }

    /** The slot a two-way binding connects to its first value's `changed`: like `set`, but two NaNs
        count as equal, so the round trip ends. */
    void setFromBinding (const T& newValue)
    {
        std::lock_guard<Mutex> lock (mutex);

        if (PropertyEquality<T>::bindingEqual (value, newValue))
            return;

        store (newValue);
    }

    const T& get() const noexcept { return value; }
    operator const T&() const noexcept { return value; }

    Signal changed;   // after a store, with the stored value
    Signal before;    // before a store, with the new value; `value` still holds the old one
    Mutex mutex;
    T value;          // read directly; write through set, assign or notify

private:
    void store (const T& newValue)
    {
        before (newValue);
        value = newValue;
        changed (value);
    }
};

/** Two-way binding: b takes a's value now; b's changes reach a through `assign`, a's reach b through a
    compared set. Undo with unbindBothWays. */
template <typename Mutex, typename T>
void bindBothWays (Property_Base<Mutex, T>& a, Property_Base<Mutex, T>& b)
{
    b.setFromBinding (a.value);
    b.changed.connect (&Property_Base<Mutex, T>::assign, &a);
    a.changed.connect (&Property_Base<Mutex, T>::setFromBinding, &b);
}

template <typename Mutex, typename T>
void unbindBothWays (Property_Base<Mutex, T>& a, Property_Base<Mutex, T>& b)
{
    b.changed.disconnect (&Property_Base<Mutex, T>::assign, &a);
    a.changed.disconnect (&Property_Base<Mutex, T>::setFromBinding, &b);
}

/** The single-threaded form, used on one thread (normally the message thread). */
template <typename T>
using LocalProperty = Property_Base<sigslot::detail::null_mutex, T>;
