// Knocks on the gateway every few seconds until it accepts a connection, one attempt at a time,
// so a gateway that is slow to answer never collects a pile of pending connections.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

class GatewayProbe {
 public:
  // `on_answer` runs on the main thread once a connection to the address's host and port
  // succeeds; probing stops then.
  GatewayProbe(std::string url, guint interval_seconds, std::function<void()> on_answer);
  GatewayProbe(const GatewayProbe&) = delete;
  GatewayProbe& operator=(const GatewayProbe&) = delete;
  ~GatewayProbe();

  void start();
  void stop();
  bool active() const { return active_; }

 private:
  static gboolean on_tick(gpointer self);
  static void on_connected(GObject* client, GAsyncResult* result, gpointer self);

  std::string url_;
  guint interval_seconds_;
  std::function<void()> on_answer_;
  GRef<GSocketClient> client_;
  GRef<GCancellable> in_flight_;  // set while one attempt runs
  OwnedSource timer_;
  bool active_ = false;
};

}  // namespace zelvora
