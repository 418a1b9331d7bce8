/*
 * Keeps a TrayHosts record of what on the desktop could draw the tray icon and reports it through
 * the callback. On the session bus it watches the StatusNotifierWatcher name and every signal from
 * the watcher's path. After each appearance or signal it asks the watcher's
 * IsStatusNotifierHostRegistered property asynchronously, with only one question outstanding at a
 * time. On X11 a GDK event filter follows who owns the system-tray selection through XFixes
 * notifications. After the constructor, every change goes through update(), which calls the
 * callback only when one of the four fields differs.
 */
#include "features/tray/tray_host_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>

#include <string>

namespace zelvora {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

}  // namespace

TrayHostWatch::TrayHostWatch(GDBusConnection* bus, GdkDisplay* display, Changed changed)
    : bus_(GRef<GDBusConnection>::ref(bus)), changed_(std::move(changed)) {
  // Hosts come and go under a watcher that stays, and watchers announce that with signals of
  // their own: any signal from it is a reason to ask again.
  signal_subscription_ = g_dbus_connection_signal_subscribe(
      bus, kWatcherName, nullptr, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_watcher_signal, this, nullptr);
  // g_bus_watch_name_on_connection calls one of the two handlers once it knows whether the name
  // has an owner, so the first state arrives without asking.
  name_watch_ =
      g_bus_watch_name_on_connection(bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     on_watcher_appeared, on_watcher_vanished, this, nullptr);
  // Runs last, and on X11 with XFixes it calls the callback before the constructor returns.
  watch_x11_tray(display);
}

TrayHostWatch::~TrayHostWatch() {
  // This is done so that on_host_answer, when it runs with the cancelled error, returns without
  // touching this object.
  if (host_question_)
    g_cancellable_cancel(host_question_.get());
  g_bus_unwatch_name(name_watch_);
  g_dbus_connection_signal_unsubscribe(bus_.get(), signal_subscription_);
  // The filter was installed only when watch_x11_tray got past the XFixes query, and x11_display_
  // is set only then.
  if (x11_display_)
    gdk_window_remove_filter(nullptr, on_x11_event, this);
}

void TrayHostWatch::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*,
                                        gpointer self) {
  auto* watch = static_cast<TrayHostWatch*>(self);
  // Copies the current record so that only the watcher field changes; whether a host is there
  // comes later with the answer.
  TrayHosts next = watch->hosts_;
  next.watcher = true;
  watch->update(next);
  watch->ask_for_host();
}

void TrayHostWatch::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* watch = static_cast<TrayHostWatch*>(self);
  // An answer arriving after the watcher left would bring back a stale watcher_has_host, so it is
  // dropped.
  if (watch->host_question_)
    g_cancellable_cancel(watch->host_question_.get());
  TrayHosts next = watch->hosts_;
  next.watcher = false;
  // With no watcher there can be no host registered with it either.
  next.watcher_has_host = false;
  watch->update(next);
}

void TrayHostWatch::on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar*, GVariant*, gpointer self) {
  static_cast<TrayHostWatch*>(self)->ask_for_host();
}

void TrayHostWatch::ask_for_host() {
  // Only the latest answer counts: an older question still on its way is dropped.
  if (host_question_)
    g_cancellable_cancel(host_question_.get());
  // A fresh cancellable for each question, so that cancelling the old one affects only that
  // question.
  host_question_ = GRef<GCancellable>::adopt(g_cancellable_new());
  // GIO checks the reply against "(v)", and a reply of another type arrives as an error, which
  // counts as no host. A timeout of -1 uses the connection's default.
  g_dbus_connection_call(
      bus_.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, -1, host_question_.get(), on_host_answer, this);
}

void TrayHostWatch::on_host_answer(GObject* bus, GAsyncResult* result, gpointer self) {
  GErrorSlot error;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
  // A cancelled question belongs to a watch that moved on, or is gone.
  GErrorPtr failure = error.take();
  if (!reply && g_error_matches(failure.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return;
  auto* watch = static_cast<TrayHostWatch*>(self);
  TrayHosts next = watch->hosts_;
  // A watcher that cannot say whether a host is there is taken to have none.
  next.watcher_has_host = false;
  if (reply) {
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A property of any type other than boolean leaves watcher_has_host false.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
      next.watcher_has_host = g_variant_get_boolean(value);
    // Getting "(v)" hands out a new reference to the boxed value, so both it and the reply are
    // released.
    g_variant_unref(value);
    g_variant_unref(reply);
  }
  watch->update(next);
}

void TrayHostWatch::watch_x11_tray(GdkDisplay* display) {
  // Only X11 has a system-tray selection. Elsewhere x11 stays false and nothing is reported from
  // here.
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  int error_base = 0;
  // x11 is set even when XFixes is missing; then no filter is installed and x11_tray_manager stays
  // false.
  hosts_.x11 = true;
  if (!XFixesQueryExtension(xdisplay, &xfixes_event_base_, &error_base))
    return;
  // The system-tray manager of the default screen owns this selection while it runs.
  int screen = XDefaultScreen(xdisplay);
  // For example, on screen 0 the selection is named _NET_SYSTEM_TRAY_S0.
  tray_selection_ =
      XInternAtom(xdisplay, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
  XFixesSelectSelectionInput(xdisplay, XRootWindow(xdisplay, screen), tray_selection_,
                             XFixesSetSelectionOwnerNotifyMask |
                                 XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  x11_display_ = display;
  gdk_window_add_filter(nullptr, on_x11_event, this);
  // The owner is read after subscribing, so a change that falls between the two still arrives as
  // an event.
  hosts_.x11_tray_manager = XGetSelectionOwner(xdisplay, tray_selection_) != None;
  // Reports directly rather than through update(), because hosts_ was already changed in place
  // above.
  changed_(hosts_);
}

GdkFilterReturn TrayHostWatch::on_x11_event(GdkXEvent* event, GdkEvent*, gpointer self) {
  auto* watch = static_cast<TrayHostWatch*>(self);
  auto* xevent = static_cast<XEvent*>(event);
  // XFixes event numbers start at the base the server handed out when the extension was queried.
  if (xevent->type != watch->xfixes_event_base_ + XFixesSelectionNotify)
    return GDK_FILTER_CONTINUE;
  auto* notify = reinterpret_cast<XFixesSelectionNotifyEvent*>(xevent);
  if (notify->selection != watch->tray_selection_)
    return GDK_FILTER_CONTINUE;
  TrayHosts next = watch->hosts_;
  // Only a set-owner notification with a real owner counts as a running manager. Window-destroy
  // and client-close notifications clear the flag.
  next.x11_tray_manager = notify->subtype == XFixesSetSelectionOwnerNotify && notify->owner != None;
  watch->update(next);
  // Always continues, so GDK and any other filters still see the event.
  return GDK_FILTER_CONTINUE;
}

void TrayHostWatch::update(const TrayHosts& next) {
  bool same = next.watcher == hosts_.watcher && next.watcher_has_host == hosts_.watcher_has_host &&
              next.x11 == hosts_.x11 && next.x11_tray_manager == hosts_.x11_tray_manager;
  // Stored even when nothing differs, which costs nothing because the fields are equal.
  hosts_ = next;
  if (!same)
    changed_(hosts_);
}

}  // namespace zelvora
