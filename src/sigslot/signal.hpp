#pragma once

// Typed signals and slots.
//
// A signal holds an ordered list of slots. Emission calls, on the calling thread and in the order of
// connection, every slot that is still connected and not blocked. The slot list is copy-on-write: an
// emission works on the list as it was when the emission began, so slots connected during an emission
// are first called by the next one, and nested emissions of the same signal are allowed. A slot
// disconnected during an emission is skipped if its turn has not come yet, so nothing is called on an
// object that dropped its connection.
//
// signal_base<Lockable, T...> takes Lockable to connect, disconnect and take a reference to the slot
// list, and calls the slots without holding it. detail::null_mutex makes the single-threaded kind.

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace sigslot
{
namespace detail
{

/** A lockable that locks nothing: the signal is used on one thread only. */
struct null_mutex
{
    null_mutex() noexcept = default;
    ~null_mutex() noexcept = default;
    null_mutex (const null_mutex&) = delete;
    null_mutex& operator= (const null_mutex&) = delete;

    bool try_lock() noexcept { return true; }
    void lock() noexcept {}
    void unlock() noexcept {}
};

/** What a connection sees of a slot: its connected and blocked flags. */
class slot_state
{
public:
    virtual ~slot_state() = default;

    bool connected() const noexcept { return isConnected.load (std::memory_order_acquire); }
    bool blocked() const noexcept { return isBlocked.load (std::memory_order_acquire); }
    void block() noexcept { isBlocked.store (true, std::memory_order_release); }
    void unblock() noexcept { isBlocked.store (false, std::memory_order_release); }

    /** Marks the slot disconnected and removes it from its signal's list. */
    void disconnect()
    {
        if (isConnected.exchange (false, std::memory_order_acq_rel))
            removeFromSignal();
    }

protected:
    virtual void removeFromSignal() = 0;

    /** Marks the slot disconnected without touching the signal's list (the signal drops it itself). */
    void markDisconnected() noexcept { isConnected.store (false, std::memory_order_release); }

private:
    std::atomic<bool> isConnected { true };
    std::atomic<bool> isBlocked { false };
};

} // namespace detail

/** A handle on one slot: query, block, unblock or disconnect it. Copies share the slot. */
class connection
{
public:
    connection() noexcept = default;
    explicit connection (std::weak_ptr<detail::slot_state> s) noexcept : state (std::move (s)) {}
    virtual ~connection() = default;

    connection (const connection&) noexcept = default;
    connection& operator= (const connection&) noexcept = default;
    connection (connection&&) noexcept = default;
    connection& operator= (connection&&) noexcept = default;

    /** True while the slot exists and is connected. */
    bool valid() const noexcept { return ! state.expired(); }

    bool connected() const noexcept
    {
        auto s = state.lock();
        return s != nullptr && s->connected();
    }

    bool disconnect()
    {
        auto s = state.lock();
        if (s == nullptr || ! s->connected())
            return false;
        s->disconnect();
        return true;
    }

    bool blocked() const noexcept
    {
        auto s = state.lock();
        return s != nullptr && s->blocked();
    }

    void block() noexcept
    {
        if (auto s = state.lock())
            s->block();
    }

    void unblock() noexcept
    {
        if (auto s = state.lock())
            s->unblock();
    }

protected:
    std::weak_ptr<detail::slot_state> state;
};

/** A connection that disconnects its slot when it is destroyed or reassigned. Move-only. */
class scoped_connection final : public connection
{
public:
    scoped_connection() noexcept = default;
    ~scoped_connection() override { disconnect(); }

    scoped_connection (const connection& c) noexcept : connection (c) {}
    scoped_connection (connection&& c) noexcept : connection (std::move (c)) {}

    scoped_connection (const scoped_connection&) = delete;
    scoped_connection& operator= (const scoped_connection&) = delete;

    scoped_connection (scoped_connection&& other) noexcept : connection (std::move (other.state)) { other.state.reset(); }

    scoped_connection& operator= (scoped_connection&& other) noexcept
    {
        if (this != &other)
        {
            disconnect();
            state = std::move (other.state);
            other.state.reset();
        }
        return *this;
    }

    scoped_connection& operator= (const connection& c)
    {
        disconnect();
        connection::operator= (c);
        return *this;
    }

    /** Gives up ownership: the slot stays connected. */
    connection release() noexcept
    {
        connection c (std::move (state));
        state.reset();
        return c;
    }
};

template <typename Lockable, typename... T>
class signal_base final
{
    struct slot;
    using slot_ptr = std::shared_ptr<slot>;
    using slot_list = std::vector<slot_ptr>;

    // The list node a signal and its connections share. It outlives the signal while a connection
    // still holds it; a slot whose signal is gone only marks itself disconnected.
    struct shared_core
    {
        Lockable mutex;
        std::shared_ptr<const slot_list> slots = std::make_shared<const slot_list>();
    };

    struct slot final : detail::slot_state
    {
        slot (std::weak_ptr<shared_core> c, std::function<void (T...)> f, const void* object, std::vector<unsigned char> memberKey)
            : core (std::move (c)), func (std::move (f)), obj (object), key (std::move (memberKey)) {}

        void removeFromSignal() override
        {
            if (auto c = core.lock())
                signal_base::removeSlot (*c, this);
        }

        void dropped() noexcept { markDisconnected(); }

        std::weak_ptr<shared_core> core;
        std::function<void (T...)> func;
        const void* obj = nullptr;             // object of a member-function slot, or null
        std::vector<unsigned char> key;         // bytes of the member-function pointer, or empty
    };

public:
    using arg_list = std::tuple<T...>;

    signal_base() : core (std::make_shared<shared_core>()) {}

    ~signal_base() { disconnect_all(); }

    signal_base (const signal_base&) = delete;
    signal_base& operator= (const signal_base&) = delete;

    /** Takes over other's slots and blocked flag; other is left with no slots. Connections made on
        other keep working and now refer to this signal. Not to be done while either signal emits or
        is used on another thread. */
    signal_base (signal_base&& other)
        : core (std::exchange (other.core, std::make_shared<shared_core>())),
          isBlocked (other.isBlocked.load (std::memory_order_acquire))
    {
    }

    signal_base& operator= (signal_base&&) = delete;

    /** Connects a callable taking the signal's arguments. */
    template <typename Callable,
              typename = std::enable_if_t<std::is_invocable_v<Callable&, T...> && ! std::is_member_function_pointer_v<std::decay_t<Callable>>>>
    connection connect (Callable&& c)
    {
        return add (std::make_shared<slot> (core, std::function<void (T...)> (std::forward<Callable> (c)), nullptr,
                                            std::vector<unsigned char>()));
    }

    /** Connects a member function of an object; disconnect (pmf, object) removes it again. */
    template <typename Pmf, typename Object, typename = std::enable_if_t<std::is_member_function_pointer_v<Pmf>>>
    connection connect (Pmf pmf, Object* object)
    {
        std::function<void (T...)> f = [pmf, object] (T... args) { (object->*pmf) (args...); };
        return add (std::make_shared<slot> (core, std::move (f), static_cast<const void*> (object), keyOf (pmf)));
    }

    /** Removes every slot made from this member function on this object; returns how many. */
    template <typename Pmf, typename Object, typename = std::enable_if_t<std::is_member_function_pointer_v<Pmf>>>
    std::size_t disconnect (Pmf pmf, Object* object)
    {
        const auto k = keyOf (pmf);
        const void* o = static_cast<const void*> (object);
        return removeWhere ([&] (const slot& s) { return s.obj == o && s.key == k; });
    }

    /** Removes every slot made from a member function of this object. */
    template <typename Object, typename = std::enable_if_t<std::is_class_v<Object>>>
    std::size_t disconnect (Object* object)
    {
        const void* o = static_cast<const void*> (object);
        return removeWhere ([&] (const slot& s) { return s.obj == o; });
    }

    void disconnect_all() { removeWhere ([] (const slot&) { return true; }); }

    /** Emits to every connected, unblocked slot in connection order; nothing while the signal is blocked. */
    template <typename... U>
    void operator() (U&&... args) const
    {
        if (isBlocked.load (std::memory_order_acquire))
            return;

        std::shared_ptr<const slot_list> current;
        {
            std::lock_guard<Lockable> lock (core->mutex);
            current = core->slots;
        }

        for (const auto& s : *current)
            if (s->connected() && ! s->blocked())
                s->func (args...);
    }

    void block() noexcept { isBlocked.store (true, std::memory_order_release); }
    void unblock() noexcept { isBlocked.store (false, std::memory_order_release); }
    bool blocked() const noexcept { return isBlocked.load (std::memory_order_acquire); }

    std::size_t slot_count() const
    {
        std::lock_guard<Lockable> lock (core->mutex);
        return core->slots->size();
    }

private:
    template <typename Pmf>
    static std::vector<unsigned char> keyOf (Pmf pmf)
    {
        std::vector<unsigned char> k (sizeof (Pmf));
        std::memcpy (k.data(), &pmf, sizeof (Pmf));
        return k;
    }

    connection add (slot_ptr s)
    {
        connection c (std::weak_ptr<detail::slot_state> (std::static_pointer_cast<detail::slot_state> (s)));
        std::lock_guard<Lockable> lock (core->mutex);
        auto next = std::make_shared<slot_list> (*core->slots);
        next->push_back (std::move (s));
        core->slots = std::move (next);
        return c;
    }

    static void removeSlot (shared_core& c, const slot* target)
    {
        std::lock_guard<Lockable> lock (c.mutex);
        auto next = std::make_shared<slot_list>();
        next->reserve (c.slots->size());
        for (const auto& s : *c.slots)
            if (s.get() != target)
                next->push_back (s);
        c.slots = std::move (next);
    }

    template <typename Predicate>
    std::size_t removeWhere (Predicate matches)
    {
        slot_list removed;
        {
            std::lock_guard<Lockable> lock (core->mutex);
            auto next = std::make_shared<slot_list>();
            for (const auto& s : *core->slots)
                (matches (*s) ? removed : *next).push_back (s);
            if (! removed.empty())
                core->slots = std::move (next);
        }
        for (auto& s : removed)
            s->dropped();
        return removed.size();
    }

    std::shared_ptr<shared_core> core;
    std::atomic<bool> isBlocked { false };
};

/** The locking kind (a plain mutex). */
template <typename... T>
using signal = signal_base<std::mutex, T...>;

/** The single-threaded kind. */
template <typename... T>
using signal_st = signal_base<detail::null_mutex, T...>;

} // namespace sigslot
