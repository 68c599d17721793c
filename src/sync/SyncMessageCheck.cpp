/*
 * Walks the bytes of one encoded message and decides whether its counts, lengths and nesting stay
 * within the limits. checkMessage and checkValues refuse bad sizes up front, then run a Reader
 * made for that one call and return its result. The Reader's larger steps, from message and path
 * down to tree and value, share one cursor that only moves forward, so their order must follow the
 * encoding. A step that fails returns false, which ends the walk.
 */
#include "SyncMessageCheck.h"

#include "StrictUtf8.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

namespace
{
using Result = SyncMessageCheck::Result;
using Limits = SyncMessageCheck::Limits;

// The first byte of a change message, as the tree synchroniser writes it.
enum ChangeType : uint8_t
{
    propertyChanged = 1,
    fullSync = 2,
    childAdded = 3,
    childRemoved = 4,
    childMoved = 5,
    propertyRemoved = 6
};

// The marker byte of an encoded value.
enum ValueMarker : uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// Walks the encoding exactly as JUCE's readers consume it, remembering the first breach.
class Reader
{
public:
    Reader (const void* data, size_t size, const Limits& l)
        : next (static_cast<const uint8_t*> (data)), remaining (size), limits (l) {}

    Result result() const noexcept { return failure; }

    // Keeps the first breach, so an outer step that fails later cannot replace the inner cause.
    // Returning false lets a caller record the breach and stop in one statement.
    bool fail (Result r) noexcept
    {
        if (failure == Result::valid)
            failure = r;

        return false;
    }

    bool readByte (uint8_t& out) noexcept
    {
        if (remaining == 0)
            return fail (Result::truncated);

        out = *next++;
        --remaining;
        return true;
    }

    bool skip (size_t n) noexcept
    {
        if (n > remaining)
            return fail (Result::truncated);

        next += n;
        remaining -= n;
        return true;
    }

    // OutputStream::writeCompressedInt: a size byte (low 7 bits: 0..4 bytes follow, top bit:
    // negative), then the magnitude little-endian.
    bool readCompressedInt (int& out) noexcept
    {
        uint8_t sizeByte = 0;

        if (! readByte (sizeByte))
            return false;

        // For example, 02 2C 01 has two magnitude bytes and gives 0x2C + 0x01 * 256 = 300, while
        // 82 2C 01 gives -300. A size byte of 0 gives 0 with nothing after it.
        const int numBytes = sizeByte & 0x7f;

        if (numBytes > 4)
            return fail (Result::malformed);

        if ((size_t) numBytes > remaining)
            return fail (Result::truncated);

        uint32_t magnitude = 0;

        for (int i = 0; i < numBytes; ++i)
            magnitude |= (uint32_t) next[i] << (8 * i);

        // JUCE's reader turns such a magnitude into a negative count or overflows negating it.
        if (magnitude > 0x7fffffffu)
            return fail (Result::malformed);

        skip ((size_t) numBytes);
        out = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
        return true;
    }

    // Accepts 0 to limit, both included; overLimit lets each caller name its own breach. out may
    // hold the refused number when this returns false.
    bool readCount (int& out, int limit, Result overLimit) noexcept
    {
        if (! readCompressedInt (out))
            return false;

        if (out < 0)
            return fail (Result::malformed);

        if (out > limit)
            return fail (overLimit);

        return true;
    }

    // A zero-terminated UTF-8 name: a node type or a property name, never empty.
    bool readName() noexcept
    {
        if (remaining == 0)
            return fail (Result::truncated);

        // One byte more than the limit leaves room for the terminator: with 1024, a name of
        // exactly 1024 bytes still passes. Without a zero in that range, the name is too long if
        // more than 1024 bytes remain; otherwise the message ended inside it.
        const auto searchable = std::min (remaining, (size_t) limits.maxNameBytes + 1);
        const auto* end = static_cast<const uint8_t*> (std::memchr (next, 0, searchable));

        if (end == nullptr)
            return fail (remaining > (size_t) limits.maxNameBytes ? Result::nameTooLong : Result::truncated);

        const auto length = (size_t) (end - next);

        if (length == 0 || ! isUtf8 (next, length))
            return fail (Result::malformed);

        return skip (length + 1);
    }

    bool readValue (int arrayNesting) noexcept
    {
        int numBytes = 0;

        if (! readCompressedInt (numBytes))
            return false;

        if (numBytes < 0)
            return fail (Result::malformed);

        if (numBytes == 0)
            return true;   // void

        uint8_t marker = 0;

        if (! readByte (marker))
            return false;

        // numBytes counts the marker too and is at least 1 here, so this cannot wrap below zero.
        const auto payload = (size_t) numBytes - 1;

        switch (marker)
        {
            // For numbers and booleans the marker alone decides how much is consumed; numBytes
            // plays no part, just as in JUCE's reader.
            case markerInt:       return skip (4);
            case markerInt64:     return skip (8);
            case markerDouble:    return skip (8);
            case markerBoolTrue:
            case markerBoolFalse: return true;

            case markerString:
            case markerBinary:
            {
                // Tested before the remaining bytes, so a claimed length above the limit gives
                // valueTooLong even when the message is short.
                if (payload > (size_t) limits.maxValueBytes)
                    return fail (Result::valueTooLong);

                if (payload > remaining)
                    return fail (Result::truncated);

                if (marker == markerString && ! isUtf8 (next, payload))
                    return fail (Result::malformed);

                return skip (payload);
            }

            case markerArray:
            {
                // Elements are read one level deeper, which bounds the recursion: with a limit of
                // 16, the outermost array has nesting 0 and a seventeenth level is refused.
                if (arrayNesting >= limits.maxArrayNesting)
                    return fail (Result::tooDeep);

                int count = 0;

                if (! readCount (count, limits.maxArrayElements, Result::valueTooLong))
                    return false;

                for (int i = 0; i < count; ++i)
                    if (! readValue (arrayNesting + 1))
                        return false;

                return true;
            }

            default:
                return skip (payload);   // an unknown kind reads as void, its bytes skipped
        }
    }

    // ValueTree::writeToStream: type, properties (name, value), children. depth counts this node.
    bool readTree (int depth) noexcept
    {
        if (depth > limits.maxDepth)
            return fail (Result::tooDeep);

        // Counted over the whole walk, not per branch, so wide and deep trees draw on one budget.
        if (++nodes > limits.maxNodes)
            return fail (Result::tooManyNodes);

        if (! readName())
            return false;

        int numProperties = 0;

        if (! readCount (numProperties, limits.maxPropertiesPerNode, Result::tooManyProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! (readName() && readValue (0)))
                return false;

        int numChildren = 0;

        if (! readCount (numChildren, limits.maxChildrenPerNode, Result::tooManyChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! readTree (depth + 1))
                return false;

        return true;
    }

    // The location of a node: a level count, then one child index per level. Returns the count.
    bool readPath (int& levels) noexcept
    {
        // The root is reached with 0 levels and has depth 1, so a node behind n levels has depth n
        // + 1; maxDepth - 1 levels keep it within maxDepth.
        if (! readCount (levels, limits.maxDepth - 1, Result::tooDeep))
            return false;

        for (int i = 0; i < levels; ++i)
        {
            int index = 0;

            if (! readCount (index, limits.maxChildrenPerNode, Result::tooManyChildren))
                return false;
        }

        return true;
    }

    bool readIndex() noexcept
    {
        int index = 0;
        return readCount (index, limits.maxChildrenPerNode, Result::tooManyChildren);
    }

    bool readMessage() noexcept
    {
        uint8_t type = 0;

        if (! readByte (type))
            return fail (Result::empty);

        if (type == fullSync)
            return readTree (1);

        int levels = 0;

        switch (type)
        {
            case propertyChanged:  return readPath (levels) && readName() && readValue (0);
            case propertyRemoved:  return readPath (levels) && readName();
            // The parent lies at depth levels + 1, so the new child starts at levels + 2. With a
            // maxDepth of 64, a parent 63 levels down can be addressed, but a child added under it
            // is tooDeep.
            case childAdded:       return readPath (levels) && readIndex() && readTree (levels + 2);
            case childRemoved:     return readPath (levels) && readIndex();
            case childMoved:       return readPath (levels) && readIndex() && readIndex();
            default:               return fail (Result::unknownChange);
        }
    }

private:
    static bool isUtf8 (const uint8_t* text, size_t length) noexcept
    {
        return StrictUtf8::isValid (text, length);
    }

    const uint8_t* next;
    size_t remaining;
    const Limits& limits;
    int nodes = 0;
    Result failure = Result::valid;
};
} // namespace

SyncMessageCheck::Result SyncMessageCheck::checkMessage (const void* data, size_t size, const Limits& limits)
{
    if (data == nullptr || size == 0)
        return Result::empty;

    if (size > limits.maxMessageBytes)
        return Result::tooLarge;

    Reader reader (data, size, limits);
    reader.readMessage();
    return reader.result();
}

SyncMessageCheck::Result SyncMessageCheck::checkValues (const void* data, size_t size, int count, const Limits& limits)
{
    if (size > limits.maxMessageBytes)
        return Result::tooLarge;

    // A null pointer with size 0 is let through: it passes for a count of 0 and ends as truncated
    // when a value is expected.
    if (data == nullptr && size > 0)
        return Result::malformed;

    Reader reader (data, size, limits);

    for (int i = 0; i < count; ++i)
        if (! reader.readValue (0))
            break;

    return reader.result();
}

SyncMessageCheck::Result SyncMessageCheck::checkMessage (const void* data, size_t size)
{
    // The temporary limits live until the call returns, which is as long as the Reader refers to
    // them.
    return checkMessage (data, size, Limits());
}

SyncMessageCheck::Result SyncMessageCheck::checkValues (const void* data, size_t size, int count)
{
    return checkValues (data, size, count, Limits());
}

bool SyncMessageCheck::isFullSyncRequest (const void* data, size_t size) noexcept
{
    static constexpr uint8_t request[] { 0xAD, 0x10, 0xA7, 0xB0 };
    // The size is compared first, so memcmp runs only on four bytes. checkMessage would answer
    // unknownChange to a request, as 0xAD is no change type, so a caller has to test for it
    // separately.
    return size == sizeof (request) && data != nullptr && std::memcmp (data, request, sizeof (request)) == 0;
}
