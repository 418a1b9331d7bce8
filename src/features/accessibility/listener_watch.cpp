#include "features/accessibility/listener_watch.h"

#include <utility>

namespace zelvora {
namespace {

// The accessibility bus launcher on the session bus: where the bus is and whether it is wanted.
constexpr const char* kLauncherName = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
// On the accessibility bus: the registry of the listeners that assistive technology registers.
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";

// The one value a call answered with, or null when it failed or was cancelled. A cancelled call
// belongs to a watch that has gone, so a null answer must leave the watch untouched.
GVariantPtr answer_of(GObject* bus, GAsyncResult* result) {
  GErrorSlot error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  if (!reply)
    return nullptr;
  return GVariantPtr(g_variant_get_child_value(reply.get(), 0));
}

}  // namespace

ListenerWatch::ListenerWatch(Report report)
    : report_(std::move(report)), cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &ListenerWatch::on_session_bus, this);
}

ListenerWatch::~ListenerWatch() {
  g_cancellable_cancel(cancellable_.get());
  drop_accessibility_bus();
  if (launcher_watch_)
    g_bus_unwatch_name(launcher_watch_);
  if (status_subscription_)
    g_dbus_connection_signal_unsubscribe(session_.get(), status_subscription_);
}

void ListenerWatch::on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  GErrorSlot error;
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_finish(result, error.out()));
  // Without a session bus there is no accessibility bus to follow either.
  if (!bus)
    return;
  auto* self = static_cast<ListenerWatch*>(data);
  // The program goes on when the session bus closes; this connection is the process's shared one.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  self->session_ = std::move(bus);
  self->status_subscription_ = g_dbus_connection_signal_subscribe(
      self->session_.get(), kLauncherName, "org.freedesktop.DBus.Properties", "PropertiesChanged",
      kLauncherPath, kStatusInterface, G_DBUS_SIGNAL_FLAGS_NONE, &ListenerWatch::on_status_changed,
      self, nullptr);
  // The launcher may start later than we do (a reader started on a desktop that had none).
  self->launcher_watch_ = g_bus_watch_name_on_connection(
      self->session_.get(), kLauncherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      &ListenerWatch::on_launcher_appeared, &ListenerWatch::on_launcher_vanished, self, nullptr);
}

void ListenerWatch::on_launcher_appeared(GDBusConnection* bus, const gchar*, const gchar*,
                                         gpointer self) {
  auto* watch = static_cast<ListenerWatch*>(self);
  g_dbus_connection_call(bus, kLauncherName, kLauncherPath, "org.freedesktop.DBus.Properties",
                         "GetAll", g_variant_new("(s)", kStatusInterface),
                         G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, -1,
                         watch->cancellable_.get(), &ListenerWatch::on_status, watch);
  g_dbus_connection_call(bus, kLauncherName, kLauncherPath, kLauncherName, "GetAddress", nullptr,
                         G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         watch->cancellable_.get(), &ListenerWatch::on_address, watch);
}

void ListenerWatch::on_launcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* watch = static_cast<ListenerWatch*>(self);
  watch->drop_accessibility_bus();
  watch->status_known_ = false;
  watch->is_enabled_ = false;
  watch->screen_reader_enabled_ = false;
}

void ListenerWatch::on_status(GObject* bus, GAsyncResult* result, gpointer self) {
  GVariantPtr properties = answer_of(bus, result);
  if (properties)
    static_cast<ListenerWatch*>(self)->read_status(properties.get());
}

void ListenerWatch::on_status_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar*, GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
    return;
  GVariantPtr changed(g_variant_get_child_value(parameters, 1));
  static_cast<ListenerWatch*>(self)->read_status(changed.get());
}

void ListenerWatch::read_status(GVariant* properties) {
  bool was_enabled = is_enabled_ || screen_reader_enabled_;
  gboolean value = FALSE;
  if (g_variant_lookup(properties, "IsEnabled", "b", &value))
    is_enabled_ = value;
  if (g_variant_lookup(properties, "ScreenReaderEnabled", "b", &value))
    screen_reader_enabled_ = value;
  bool turned_on = status_known_ && !was_enabled && (is_enabled_ || screen_reader_enabled_);
  status_known_ = true;
  if (turned_on)
    check_listeners(true);
}

void ListenerWatch::on_address(GObject* bus, GAsyncResult* result, gpointer self) {
  GVariantPtr answer = answer_of(bus, result);
  if (!answer)
    return;
  const gchar* address = g_variant_get_string(answer.get(), nullptr);
  auto* watch = static_cast<ListenerWatch*>(self);
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, watch->cancellable_.get(), &ListenerWatch::on_accessibility_bus, watch);
}

void ListenerWatch::on_accessibility_bus(GObject*, GAsyncResult* result, gpointer self) {
  GErrorSlot error;
  auto bus =
      GRef<GDBusConnection>::adopt(g_dbus_connection_new_for_address_finish(result, error.out()));
  if (!bus)
    return;  // cancelled, or a bus that went meanwhile: nothing to follow
  auto* watch = static_cast<ListenerWatch*>(self);
  watch->drop_accessibility_bus();
  watch->accessibility_bus_ = std::move(bus);
  watch->registry_subscription_ = g_dbus_connection_signal_subscribe(
      watch->accessibility_bus_.get(), kRegistryName, kRegistryName, "EventListenerRegistered",
      kRegistryPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &ListenerWatch::on_listener_registered,
      watch, nullptr);
  // What is registered now is what the page's web process found when it started.
  watch->check_listeners(false);
}

void ListenerWatch::on_listener_registered(GDBusConnection*, const gchar*, const gchar*,
                                           const gchar*, const gchar*, GVariant*, gpointer self) {
  static_cast<ListenerWatch*>(self)->check_listeners(false);
}

void ListenerWatch::check_listeners(bool fresh) {
  fresh_ = fresh_ || fresh;
  // Once connected, the bus is asked anyway.
  if (!accessibility_bus_)
    return;
  g_dbus_connection_call(accessibility_bus_.get(), kRegistryName, kRegistryPath, kRegistryName,
                         "GetRegisteredEvents", nullptr, G_VARIANT_TYPE("(a(ss))"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         &ListenerWatch::on_registered_events, this);
}

void ListenerWatch::on_registered_events(GObject* bus, GAsyncResult* result, gpointer self) {
  GVariantPtr answer = answer_of(bus, result);
  if (!answer)
    return;
  std::set<std::string> events;
  GVariantIter iter;
  g_variant_iter_init(&iter, answer.get());
  const gchar* event = nullptr;
  // Each entry names the listener's bus name and the event type; readers share event types.
  while (g_variant_iter_next(&iter, "(&s&s)", nullptr, &event))
    events.insert(event);
  auto* watch = static_cast<ListenerWatch*>(self);
  watch->report_(events, std::exchange(watch->fresh_, false));
}

void ListenerWatch::drop_accessibility_bus() {
  if (registry_subscription_)
    g_dbus_connection_signal_unsubscribe(accessibility_bus_.get(), registry_subscription_);
  registry_subscription_ = 0;
  if (accessibility_bus_)
    g_dbus_connection_close(accessibility_bus_.get(), nullptr, nullptr, nullptr);
  accessibility_bus_.reset();
}

}  // namespace zelvora
