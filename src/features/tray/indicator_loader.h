// The application-indicator library, loaded at run time so that the program starts (without a
// tray icon) on a desktop where no such library is installed.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "base/result.h"

namespace zelvora {

// Tried in this order; the first that loads is used.
inline const std::vector<std::string> kIndicatorLibraries = {
    "libayatana-appindicator3.so.1",
    "libappindicator3.so.1",
    "libayatana-appindicator3.so",
    "libappindicator3.so",
};

// The few calls of the library's documented API that the tray makes. An indicator is a GObject.
struct IndicatorApi {
  // Values of AppIndicatorCategory and AppIndicatorStatus.
  static constexpr int kCategoryApplicationStatus = 0;
  static constexpr int kStatusActive = 1;

  using NewWithPath = GObject* (*)(const gchar* id, const gchar* icon_name, int category,
                                   const gchar* icon_theme_path);
  using SetStatus = void (*)(GObject* indicator, int status);
  using SetMenu = void (*)(GObject* indicator, GtkMenu* menu);
  using GetType = GType (*)();

  std::string library;  // the candidate that loaded
  NewWithPath new_with_path = nullptr;
  SetStatus set_status = nullptr;
  SetMenu set_menu = nullptr;
  GetType get_type = nullptr;
};

// Loads the first candidate that opens and has every call above. The library stays loaded for
// the rest of the process: it registers GObject types, which cannot be unloaded safely.
Result<IndicatorApi> load_indicator_library(const std::vector<std::string>& candidates);

// Whether load_indicator_library() would succeed, leaving nothing loaded: the candidate that
// loads is closed again before anything of it has run, so it has registered no types yet.
Status check_indicator_library(const std::vector<std::string>& candidates);

}  // namespace zelvora
