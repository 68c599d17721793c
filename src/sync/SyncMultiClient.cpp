/*
 * Gives connections a start that does nothing unless a concrete connection overrides it.
 */
#include "SyncMultiClient.h"

SyncMultiClient::Connection::~Connection() = default;

void SyncMultiClient::Connection::start (bool) {}
