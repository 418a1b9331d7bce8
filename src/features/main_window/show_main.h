#pragma once

#include "features/main_window/main_window.h"
#include "shell/application.h"

namespace zelvora {

// Brings the main window forward: show, unminimize, focus, in that order, each failure ignored.
// Does nothing while no main window exists. May be called from any thread: elsewhere than on the
// event loop the three requests are posted to it and carried out there in order.
void show_main(Application& app);

}  // namespace zelvora
