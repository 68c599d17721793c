#pragma once

/** Marks the server side of a tree exchange: the side that owns the tree and answers full-sync
    requests. */
class SyncTreeServer
{
public:
    virtual ~SyncTreeServer() = default;
};
