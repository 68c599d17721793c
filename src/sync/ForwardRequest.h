#pragma once

#include <sigslot/signal.hpp>

/** Joins a record's argument-less request signal (a reset, a trigger) to the device object's signal of
    the same role, so every request made on the record reaches the device. The connection is kept in
    holder, the record's own scoped connection; whatever holder held before is disconnected first, so
    forwarding again never doubles the request. Resetting holder undoes it. The device's signal must
    outlive the forwarding: the device session undoes it before it deletes the device object. */
template <typename Mutex>
void forwardRequest (sigslot::signal_base<Mutex>& recordRequest, sigslot::signal_base<Mutex>& deviceRequest,
                     sigslot::scoped_connection& holder)
{
    holder = sigslot::connection();
    holder = recordRequest.connect ([&deviceRequest] { deviceRequest(); });
}
