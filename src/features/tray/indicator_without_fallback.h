// An indicator that never falls back to GTK's X11-only status icon where the display is not X11.
#pragma once

#include <gtk/gtk.h>

#include "features/tray/indicator_loader.h"

namespace zelvora {

// Makes the indicator as app_indicator_new_with_path() does. Without a StatusNotifierWatcher the
// library shows a GtkStatusIcon instead, which only X11 can embed: elsewhere (Wayland) it draws
// nothing and makes GTK print criticals, so there the indicator is made of a subclass whose
// fall-back makes nothing. The item still registers once a watcher appears.
GObject* new_indicator(const IndicatorApi& api, const char* id, const char* icon_name,
                       const char* icon_theme_path);

}  // namespace zelvora
