#include "tray.h"

#include <cstdio>
#include <cstdlib>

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

}  // namespace

void add_tray(Application& app, const RgbaImage& icon,
              const std::vector<std::string>& indicator_libraries) {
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
