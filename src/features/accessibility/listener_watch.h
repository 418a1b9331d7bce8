// Follows the desktop's accessibility bus for assistive technology that starts listening: the
// registry's notice of each new event listener, and org.a11y.Status on the session bus turning on.
#pragma once

#include <gio/gio.h>

#include <functional>

#include "base/gobject_ptr.h"

namespace zelvora {

class ListenerWatch {
 public:
  // Runs on the main thread when a listener registers, and when IsEnabled or ScreenReaderEnabled
  // turns on while listeners are registered (a reader may have registered before the watch
  // could hear it).
  using Arrived = std::function<void()>;

  explicit ListenerWatch(Arrived arrived);
  ~ListenerWatch();
  ListenerWatch(const ListenerWatch&) = delete;
  ListenerWatch& operator=(const ListenerWatch&) = delete;

 private:
  static void on_session_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_launcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_launcher_vanished(GDBusConnection*, const gchar*, gpointer self);
  static void on_status(GObject* bus, GAsyncResult* result, gpointer self);
  static void on_status_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant* parameters, gpointer self);
  static void on_address(GObject* bus, GAsyncResult* result, gpointer self);
  static void on_accessibility_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_listener_registered(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar*, GVariant*, gpointer self);
  static void on_registered_events(GObject* bus, GAsyncResult* result, gpointer self);

  void read_status(GVariant* properties);
  void check_listeners();
  void drop_accessibility_bus();

  Arrived arrived_;
  // Cancels every call on its way when the watch goes.
  GRef<GCancellable> cancellable_;
  GRef<GDBusConnection> session_;
  guint launcher_watch_ = 0;
  guint status_subscription_ = 0;
  bool is_enabled_ = false;
  bool screen_reader_enabled_ = false;
  bool status_known_ = false;
  GRef<GDBusConnection> accessibility_bus_;
  guint registry_subscription_ = 0;
  bool check_once_connected_ = false;
};

}  // namespace zelvora
