#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <variant>

#include "base/gobject_ptr.h"
#include "features/single_instance/single_instance.h"

namespace zelvora {

// Serves the single-instance object on a connection. Calls are handled on a thread of the
// service's own, with its own main context, so a busy or not yet running GTK loop never holds a
// second launch waiting.
class SingleInstanceService {
 public:
  struct Failure {
    std::string message;
  };
  static std::variant<std::unique_ptr<SingleInstanceService>, Failure> start(
      GRef<GDBusConnection> connection, const std::string& object_path, HandoffCallback callback);

  // Unregisters the object, stops the dispatch thread (a call in progress finishes first) and
  // closes the connection.
  ~SingleInstanceService();

  SingleInstanceService(const SingleInstanceService&) = delete;
  SingleInstanceService& operator=(const SingleInstanceService&) = delete;

  GDBusConnection* connection() const { return connection_.get(); }

 private:
  struct Dispatcher;
  SingleInstanceService(GRef<GDBusConnection> connection, HandoffCallback callback);

  GRef<GDBusConnection> connection_;
  HandoffCallback callback_;
  std::unique_ptr<Dispatcher> dispatcher_;
  guint registration_id_ = 0;
};

}  // namespace zelvora
