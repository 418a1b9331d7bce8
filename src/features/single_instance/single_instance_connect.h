#pragma once

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <variant>

#include "base/gobject_ptr.h"

namespace zelvora {

struct BusConnectFailure {
  std::string message;
};

// Connects to the message bus at `address` and says Hello. A socket that accepts but never
// answers would block start-up for good, so the attempt is cancelled after `bound`.
std::variant<GRef<GDBusConnection>, BusConnectFailure> connect_to_bus(
    const std::string& address, std::chrono::milliseconds bound);

}  // namespace zelvora
