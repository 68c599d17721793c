#pragma once

#include <cstddef>

/** Checks a message from a console before JUCE decodes it.

    JUCE's tree and value readers trust every count and length they read: a few bytes that claim
    millions of properties keep them busy for seconds, a huge length allocates that much, and deep
    nesting recurses until the stack runs out. This reader walks the same encoding without
    allocating and without following anything past the limits, so a message that passes can be
    handed to JUCE whole, and one that fails is dropped whole. It runs on whatever thread holds the
    bytes and keeps no state.
*/
class SyncMessageCheck
{
public:
    /** Bounds of one message. Every one lies far above what a console's tree needs. */
    struct Limits
    {
        size_t maxMessageBytes = 16 * 1024 * 1024;
        int maxDepth = 64;                 // nodes from the root down, counting the root
        int maxPropertiesPerNode = 4096;
        int maxChildrenPerNode = 65536;
        int maxNodes = 1 << 20;            // nodes in one message
        int maxNameBytes = 1024;           // a node type or property name, in UTF-8
        int maxValueBytes = 4 * 1024 * 1024; // one text or binary value
        int maxArrayElements = 65536;
        int maxArrayNesting = 16;
    };

    enum class Result
    {
        valid,
        empty,             // no bytes at all
        tooLarge,          // more bytes than maxMessageBytes
        truncated,         // ends inside an item
        malformed,         // a negative count, an empty name, text that is not UTF-8, an oversized number
        tooDeep,           // nodes or arrays nested past the limits
        tooManyProperties,
        tooManyChildren,
        tooManyNodes,
        nameTooLong,
        valueTooLong,
        unknownChange      // a first byte that names no change
    };

    /** Checks one change message or full sync. */
    static Result checkMessage (const void* data, size_t size);
    static Result checkMessage (const void* data, size_t size, const Limits& limits);

    /** Checks that the bytes hold `count` encoded values one after the other (a signal's payload). */
    static Result checkValues (const void* data, size_t size, int count);
    static Result checkValues (const void* data, size_t size, int count, const Limits& limits);

    /** Whether the message is the request for a full sync: exactly the bytes AD 10 A7 B0. */
    static bool isFullSyncRequest (const void* data, size_t size) noexcept;
};
