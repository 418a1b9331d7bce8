// The desktop's keys for the window: find, zoom, reload, close and quit. A key taken here never
// reaches the page; every other key, the integration script's own included, goes on as before.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "base/signal_connection.h"

namespace zelvora {

enum class WindowCommand {
  kNone,
  kFind,
  kZoomIn,
  kZoomOut,
  kZoomReset,
  kReload,
  kReloadBypassingCache,
  kClose,
  kQuit,
};

// The command of a key press. `layout_keyval` is the key in the first keyboard layout, so that
// Ctrl+F still finds while a Russian layout is active.
WindowCommand window_command_for(guint keyval, guint layout_keyval, GdkModifierType state);

class WindowKeys {
 public:
  using Handler = std::function<void(WindowCommand)>;
  WindowKeys(GtkWindow* window, Handler handler);
  WindowKeys(const WindowKeys&) = delete;
  WindowKeys& operator=(const WindowKeys&) = delete;

 private:
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, WindowKeys* self);

  Handler handler_;
  SignalConnection key_press_;
};

}  // namespace zelvora
