#include "features/tray/tray.h"

#include <cstdio>

#include "base/cancel_after.h"
#include "base/environment.h"
#include "features/main_window/show_main.h"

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

// The process's shared session bus connection, or none after `bound`. The indicator library
// fetches this connection and watches for the tray service at once; when the service's answer
// comes first, the library goes on without a connection and never registers its item. With the
// connection already made, the library gets it straight away.
GRef<GDBusConnection> connect_shared_session_bus(std::chrono::milliseconds bound) {
  auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  CancelAfter deadline(cancellable.get(), bound);
  return GRef<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable.get(), nullptr));
}

}  // namespace

void add_tray(Application& app, const RgbaImage& icon,
              const std::vector<std::string>& indicator_libraries) {
  if (GRef<GDBusConnection> bus = connect_shared_session_bus(std::chrono::seconds(2)))
    app.keep(std::shared_ptr<GDBusConnection>(bus.release(), g_object_unref));
  auto menu = TrayMenu::create({{"open", "Открыть Zelvora"}, {"quit", "Выход"}},
                               [&app](const std::string& id) { handle_tray_menu(app, id); });
  auto tray = create_tray_icon(icon, std::move(menu), indicator_libraries);
  if (!tray.ok()) {
    std::fprintf(stderr, "tray unavailable: %s\n", tray.error().c_str());
    return;
  }
  app.keep(std::shared_ptr<TrayIcon>(std::move(tray.value())));
  TRAY_READY = true;
}

void handle_tray_menu(Application& app, const std::string& id) {
  if (id == "open") {
    show_main(app);
  } else if (id == "quit") {
    app.exit(0);
  }
}

}  // namespace zelvora
