// The tray icon, shown through the desktop's application-indicator service.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gobject_ptr.h"
#include "indicator_loader.h"
#include "result.h"
#include "rgba_image.h"
#include "tray_icon_folder.h"
#include "tray_menu.h"

namespace zelvora {

// A pointer event on the tray icon, as a tray that reports them would give it.
struct TrayPointerEvent {
  enum class Kind { kClick, kDoubleClick, kEnter, kMove, kLeave };
  enum class Button { kNone, kLeft, kRight, kMiddle };
  enum class ButtonState { kNone, kDown, kUp };
  Kind kind = Kind::kMove;
  Button button = Button::kNone;
  ButtonState state = ButtonState::kNone;
};

struct TrayIconSpec {
  std::string id;
  RgbaImage icon;
  std::string tooltip;
  bool menu_on_left_click = true;
  std::function<void(const TrayPointerEvent&)> on_pointer_event;
};

// Holds the indicator, its menu and its icon folder; they all go away with it.
class TrayIcon {
 public:
  // Takes over `menu`. `runtime_dir` is where the icon folder goes (see TrayIconFolder).
  static Result<std::unique_ptr<TrayIcon>> create(const IndicatorApi& api, TrayIconSpec spec,
                                                  std::unique_ptr<TrayMenu> menu,
                                                  const std::optional<std::string>& runtime_dir);
  ~TrayIcon();

  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

 private:
  TrayIcon() = default;

  TrayIconSpec spec_;
  std::unique_ptr<TrayMenu> menu_;
  std::unique_ptr<TrayIconFolder> folder_;
  GRef<GObject> indicator_;
};

}  // namespace zelvora
