/*
 * Once the tray is ready, a close request hides the window instead of closing it.
 */
#include "window_events.h"

#include "tray.h"

namespace zelvora {

void handle_window_event(Window& window, WindowEvent& event) {
  if (event.kind() != WindowEvent::Kind::kCloseRequested || !TRAY_READY)
    return;
  event.prevent_close();
  window.hide();
}

}  // namespace zelvora
