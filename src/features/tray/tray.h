// The tray steps of the setup step, the tray's handlers and the flag saying a tray icon exists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/rgba_image.h"
#include "features/tray/tray_icon.h"
#include "shell/application.h"

// Whether a tray icon is shown through which a hidden main window can be brought back: the icon
// exists and something on the desktop draws it (tray_reach.h). Follows the desktop while the
// program runs; read and written on the event-loop thread only.
extern bool TRAY_READY;

namespace zelvora {

inline constexpr const char* kTrayId = "main-tray";

// Makes the tray menu and the tray icon, keeps them in `app` and sets TRAY_READY. A tray icon that
// cannot be made is reported on standard error as "tray unavailable: ..." and start-up goes on
// without it. `indicator_libraries` are tried in order (kIndicatorLibraries).
void add_tray(Application& app, std::shared_ptr<const RgbaImage> icon,
              const std::vector<std::string>& indicator_libraries);

// "open" brings the main window forward, "quit" ends the program with status 0.
void handle_tray_menu(Application& app, const std::string& id);

}  // namespace zelvora
