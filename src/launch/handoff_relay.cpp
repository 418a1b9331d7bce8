#include "launch/handoff_relay.h"

#include <glib.h>

namespace zelvora {

void HandoffRelay::deliver() {
  // Always posted, never run here: before the loop runs nobody owns the main context, and
  // g_main_context_invoke() would then run the handler on this thread.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::shared_ptr<HandoffRelay>*>(data))->run_handler();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<HandoffRelay>(shared_from_this()),
      [](gpointer data) { delete static_cast<std::shared_ptr<HandoffRelay>*>(data); });
}

void HandoffRelay::set_handler(std::function<void()> handler) {
  g_return_if_fail(on_main_thread());
  handler_ = std::move(handler);
}

void HandoffRelay::run_handler() const {
  // The handler works on the program's windows: never from a loop run on another thread.
  g_return_if_fail(on_main_thread());
  if (handler_)
    handler_();
}

}  // namespace zelvora
