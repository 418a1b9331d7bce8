// The tray icon, shown through the desktop's application-indicator service.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/result.h"
#include "base/rgba_image.h"
#include "features/tray/indicator_loader.h"
#include "features/tray/tray_icon_folder.h"
#include "features/tray/tray_menu.h"

namespace zelvora {

struct TrayIconSpec {
  std::string id;
  RgbaImage icon;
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
