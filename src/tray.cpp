#include "tray.h"

#include <cstdio>
#include <cstdlib>

#include "cancel_after.h"
#include "identity.h"
#include "show_main.h"

bool TRAY_READY = false;

namespace zelvora {

namespace {

std::optional<std::string> runtime_dir() {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  return value ? std::optional<std::string>(value) : std::nullopt;
}

Result<std::unique_ptr<TrayIcon>> create_tray_icon(Application& app, const RgbaImage& icon,
                                                   std::unique_ptr<TrayMenu> menu,
                                                   const std::vector<std::string>& libraries) {
  auto api = load_indicator_library(libraries);
  if (!api.ok())
    return Failure{api.error()};
  TrayIconSpec spec;
  spec.id = kTrayId;
  spec.icon = icon;
  spec.tooltip = std::string(identity::kProductName);
  spec.menu_on_left_click = false;
  spec.on_pointer_event = [&app](const TrayPointerEvent& event) { handle_tray_click(app, event); };
  return TrayIcon::create(api.value(), std::move(spec), std::move(menu), runtime_dir());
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
  auto tray = create_tray_icon(app, icon, std::move(menu), indicator_libraries);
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

void handle_tray_click(Application& app, const TrayPointerEvent& event) {
  if (is_left_click_release(event))
    show_main(app);
}

bool is_left_click_release(const TrayPointerEvent& event) {
  return event.kind == TrayPointerEvent::Kind::kClick &&
         event.button == TrayPointerEvent::Button::kLeft &&
         event.state == TrayPointerEvent::ButtonState::kUp;
}

}  // namespace zelvora
