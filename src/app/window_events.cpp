/*
 * Turns a window's close request into hiding it, but only once the tray is ready.
 */
#include "app/window_events.h"

#include "features/tray/tray.h"

namespace zelvora {

void handle_window_event(Window& window, WindowEvent& event) {
  if (event.kind() != WindowEvent::Kind::kCloseRequested || !TRAY_READY)
    return;
  event.prevent_close();
  window.hide();
}

}  // namespace zelvora
