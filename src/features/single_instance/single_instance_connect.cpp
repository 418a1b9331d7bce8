/*
 * Opens a private connection to a message bus at a given address and gives up after a time bound.
 * A deadline tied to a cancellable lives only around the blocking call. The flags make it
 * authenticate as a client and register with the bus. A failure is then sorted into a timeout or
 * the error GLib reported.
 */
#include "features/single_instance/single_instance_connect.h"

#include "base/cancel_after.h"

namespace zelvora {

std::variant<GRef<GDBusConnection>, BusConnectFailure> connect_to_bus(
    const std::string& address, std::chrono::milliseconds bound) {
  auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  GErrorSlot error;
  GDBusConnection* connection = nullptr;
  {
    CancelAfter deadline(cancellable.get(), bound);
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable.get(), error.out());
  }
  if (connection)
    return GRef<GDBusConnection>::adopt(connection);
  // A cancelled cancellable means the bound ran out; any other failure carries GLib's own message.
  if (g_cancellable_is_cancelled(cancellable.get())) {
    return BusConnectFailure{"no answer from the bus within " + std::to_string(bound.count()) +
                             " ms"};
  }
  return BusConnectFailure{error.message()};
}

}  // namespace zelvora
