#pragma once

/** Marks the client side of a tree exchange: the side that requests full syncs and adopts them. */
class SyncTreeClient
{
public:
    virtual ~SyncTreeClient() = default;
};
