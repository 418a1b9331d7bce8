#pragma once

#include "shell/application.h"

namespace zelvora {

// Closing a window hides it while the tray icon exists, since the tray is then the way back to
// it; without a tray icon the close goes on and, with the last window gone, the program ends.
void handle_window_event(Window& window, WindowEvent& event);

}  // namespace zelvora
