#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <utility>

/** The cached value of a typed tree property, readable and writable from any thread.

    Every local store counts a generation. When the property writes its cached value into the tree,
    the tree's answer comes back synchronously; `storeFromTree` with the generation of that write
    leaves a newer value stored meanwhile by another thread in place, so the last local value wins.
*/
template <typename T>
class SyncPropertyCache
{
public:
    explicit SyncPropertyCache (T initial = T()) : value (std::move (initial)) {}

    T get() const
    {
        std::shared_lock lock (mutex);
        return value;
    }

    /** A local store: the new value, one generation on. */
    void store (const T& newValue)
    {
        std::unique_lock lock (mutex);
        value = newValue;
        ++generation;
    }

    /** A local change in place (add, subtract, toggle). */
    template <typename Function>
    void modify (Function&& change)
    {
        std::unique_lock lock (mutex);
        change (value);
        ++generation;
    }

    /** The value and its generation, read together. */
    std::pair<T, uint64_t> snapshot() const
    {
        std::shared_lock lock (mutex);
        return { value, generation };
    }

    /** Stores a value read from the tree; the generation stays. */
    void storeFromTree (const T& treeValue)
    {
        std::unique_lock lock (mutex);
        value = treeValue;
    }

    /** Stores a value read back after the property's own write of generation `written`, unless a
        local store has happened since. */
    void storeFromOwnWrite (const T& treeValue, uint64_t written)
    {
        std::unique_lock lock (mutex);

        if (generation == written)
            value = treeValue;
    }

private:
    mutable std::shared_mutex mutex;   // shared for reads, exclusive for stores; any thread
    T value;                            // under mutex
    uint64_t generation = 0;            // under mutex; counts local stores
};
