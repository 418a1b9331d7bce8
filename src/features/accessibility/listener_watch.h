// Follows the desktop's accessibility bus for assistive technology that starts listening: the
// registry's notice of each new event listener, and org.a11y.Status on the session bus turning on.
//
// A web process emits only the events that someone listens to. It asks the accessibility
// registry for the listeners when it starts and then follows the registry's notices of new
// ones; inside WebKit's sandbox those notices do not pass its D-Bus proxy (see the README, "Web
// sandbox"), so the program, outside the sandbox, hears them instead and the page's owner
// restarts the web process when they go beyond what it was told.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <set>
#include <string>

#include "base/gobject_ptr.h"

namespace zelvora {

class ListenerWatch {
 public:
  // Runs on the main thread with the event types registered on the accessibility bus: once
  // the bus is reached, after each listener registers, and when IsEnabled or
  // ScreenReaderEnabled turns on (`fresh`: what started with it off listens to nothing).
  using Report = std::function<void(const std::set<std::string>& events, bool fresh)>;

  explicit ListenerWatch(Report report);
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
  void check_listeners(bool fresh);
  void drop_accessibility_bus();

  Report report_;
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
  // The next report follows accessibility switching on.
  bool fresh_ = false;
};

}  // namespace zelvora
