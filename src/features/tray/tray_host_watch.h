// Follows what could show the tray icon: a StatusNotifierWatcher and its host on the session bus,
// and on X11 the owner of the system-tray selection.
#pragma once

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <functional>

#include "base/gobject_ptr.h"
#include "rules/tray_reach.h"

namespace zelvora {

class TrayHostWatch {
 public:
  // Reports on the main thread every time what it sees changes. `indicator` is left false: the
  // watch does not know about the indicator.
  using Changed = std::function<void(const TrayHosts&)>;

  TrayHostWatch(GDBusConnection* bus, GdkDisplay* display, Changed changed);
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

 private:
  static void on_watcher_appeared(GDBusConnection* bus, const gchar* name, const gchar* owner,
                                  gpointer self);
  static void on_watcher_vanished(GDBusConnection* bus, const gchar* name, gpointer self);
  static void on_watcher_signal(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                const gchar* interface, const gchar* signal, GVariant* parameters,
                                gpointer self);
  static void on_host_answer(GObject* bus, GAsyncResult* result, gpointer self);
  static GdkFilterReturn on_x11_event(GdkXEvent* event, GdkEvent*, gpointer self);

  void ask_for_host();
  void watch_x11_tray(GdkDisplay* display);
  void update(const TrayHosts& next);

  GRef<GDBusConnection> bus_;
  Changed changed_;
  TrayHosts hosts_;
  guint name_watch_ = 0;
  guint signal_subscription_ = 0;
  GRef<GCancellable> host_question_;
  GdkDisplay* x11_display_ = nullptr;  // set while the X11 filter is installed
  unsigned long tray_selection_ = 0;
  int xfixes_event_base_ = 0;
};

}  // namespace zelvora
