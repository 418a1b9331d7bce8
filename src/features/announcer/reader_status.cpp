#include "features/announcer/reader_status.h"

namespace zelvora {
namespace {

bool flag(GDBusProxy* proxy, const char* name) {
  GVariantPtr value(g_dbus_proxy_get_cached_property(proxy, name));
  return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
         g_variant_get_boolean(value.get());
}

}  // namespace

ReaderStatus::ReaderStatus() : cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {
  // Never started for us: a desktop without the launcher has no reader to speak to.
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION,
                           static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START |
                                                        G_DBUS_PROXY_FLAGS_DO_NOT_CONNECT_SIGNALS),
                           nullptr, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status",
                           cancellable_.get(), &ReaderStatus::on_proxy, this);
}

ReaderStatus::~ReaderStatus() {
  g_cancellable_cancel(cancellable_.get());
}

void ReaderStatus::on_proxy(GObject*, GAsyncResult* result, gpointer self) {
  GErrorSlot error;
  auto proxy = GRef<GDBusProxy>::adopt(g_dbus_proxy_new_for_bus_finish(result, error.out()));
  // Cancelled (the status has gone) or no bus: the status stays off.
  if (!proxy)
    return;
  static_cast<ReaderStatus*>(self)->status_ = std::move(proxy);
}

bool ReaderStatus::on() const {
  if (!status_)
    return false;
  return flag(status_.get(), "IsEnabled") || flag(status_.get(), "ScreenReaderEnabled");
}

}  // namespace zelvora
