// The desktop's keys for the window: find, zoom, reload, back and forward, print, full screen,
// close and quit, and the mouse's back and forward buttons over the page. A key taken here never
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
  kFindNext,
  kFindPrevious,
  kZoomIn,
  kZoomOut,
  kZoomReset,
  kReload,
  kReloadBypassingCache,
  kBack,
  kForward,
  kPrint,
  kFullScreen,
  // Escape: leaves full screen, and is the page's key otherwise.
  kLeaveFullScreen,
  kClose,
  kQuit,
};

// The command of a key press. `layout_keyval` is the key in the first keyboard layout, so that
// Ctrl+F still finds while a Russian layout is active.
WindowCommand window_command_for(guint keyval, guint layout_keyval, GdkModifierType state);

// The command of a mouse button pressed over the page: its back and forward buttons.
WindowCommand window_command_for_button(guint button);

class WindowKeys {
 public:
  // Answers whether it took the command; a key it leaves goes on to the page.
  using Handler = std::function<bool(WindowCommand)>;
  // Keys come from `window`, mouse buttons from `page`, the widget showing the page.
  WindowKeys(GtkWindow* window, GtkWidget* page, Handler handler);
  WindowKeys(const WindowKeys&) = delete;
  WindowKeys& operator=(const WindowKeys&) = delete;

 private:
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, WindowKeys* self);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, WindowKeys* self);

  Handler handler_;
  SignalConnection key_press_;
  SignalConnection button_press_;
};

}  // namespace zelvora
