#include "features/tray/tray.h"

#include <cstdio>

#include "base/cancel_after.h"
#include "base/environment.h"
#include "features/main_window/show_main.h"
#include "features/tray/tray_host_watch.h"

bool TRAY_READY = false;

namespace zelvora {

namespace {

Result<std::unique_ptr<TrayIcon>> create_tray_icon(const RgbaImage& icon,
                                                   std::unique_ptr<TrayMenu> menu,
                                                   const std::vector<std::string>& libraries) {
  auto api = load_indicator_library(libraries);
  if (!api.ok())
    return Failure{api.error()};
  TrayIconSpec spec;
  spec.id = kTrayId;
  spec.icon = icon;
  return TrayIcon::create(api.value(), std::move(spec), std::move(menu),
                          environment_value("XDG_RUNTIME_DIR"));
}

// The process's shared session bus connection, given up after `bound`. The indicator library
// fetches this connection and watches for the tray service at once; when the service's answer
// comes first, the library goes on without a connection and never registers its item. With the
// connection already made, the library gets it straight away.
Result<GRef<GDBusConnection>> connect_shared_session_bus(std::chrono::milliseconds bound) {
  auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  CancelAfter deadline(cancellable.get(), bound);
  GErrorSlot error;
  auto bus = GRef<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable.get(), error.out()));
  if (!bus)
    return Failure{std::string("no D-Bus session bus: ") + error.message()};
  return bus;
}

// While the window is hidden, the tray is the only way back to it: when nothing shows the tray
// any more, the window comes back by itself.
void bring_back_if_hidden(Application& app) {
  Window* window = app.window(kMainWindowLabel);
  if (window && !gtk_widget_get_visible(GTK_WIDGET(window->gtk_window())))
    show_main(app);
}

// TRAY_READY says whether the icon can be seen and clicked, as the desktop changes.
void apply_tray_hosts(Application& app, TrayHosts hosts) {
  hosts.indicator = true;
  bool was_ready = TRAY_READY;
  TRAY_READY = tray_icon_reachable(hosts);
  if (was_ready && !TRAY_READY)
    bring_back_if_hidden(app);
}

void follow_tray_hosts(Application& app, GDBusConnection* bus) {
  app.keep(std::make_shared<TrayHostWatch>(
      bus, gdk_display_get_default(),
      [&app](const TrayHosts& hosts) { apply_tray_hosts(app, hosts); }));
}

}  // namespace

void add_tray(Application& app, const RgbaImage& icon,
              const std::vector<std::string>& indicator_libraries) {
  // Without a bus no indicator can be seen, a second launch cannot reach this copy either, and
  // the indicator and menu libraries would only print their own warnings.
  auto bus = connect_shared_session_bus(std::chrono::seconds(2));
  if (!bus.ok()) {
    std::fprintf(stderr, "tray unavailable: %s\n", bus.error().c_str());
    return;
  }
  GRef<GDBusConnection> kept_bus = bus.value();
  app.keep(std::shared_ptr<GDBusConnection>(kept_bus.release(), g_object_unref));
  auto menu = TrayMenu::create({{"open", "Открыть Zelvora"}, {"quit", "Выход"}},
                               [&app](const std::string& id) { handle_tray_menu(app, id); });
  auto tray = create_tray_icon(icon, std::move(menu), indicator_libraries);
  if (!tray.ok()) {
    std::fprintf(stderr, "tray unavailable: %s\n", tray.error().c_str());
    return;
  }
  app.keep(std::shared_ptr<TrayIcon>(std::move(tray.value())));
  follow_tray_hosts(app, bus.value().get());
}

void handle_tray_menu(Application& app, const std::string& id) {
  if (id == "open") {
    show_main(app);
  } else if (id == "quit") {
    app.exit(0);
  }
}

}  // namespace zelvora
