#include "features/main_window/show_main.h"

namespace zelvora {

void show_main(Application& app) {
  app.run_on_main([&app] {
    Window* window = app.window(kMainWindowLabel);
    if (!window)
      return;
    // A request that fails must not stop the next one.
    window->show();
    window->unminimize();
    window->focus();
  });
}

}  // namespace zelvora
