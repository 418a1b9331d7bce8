// Carries a second launch from the bus's dispatch thread to the event loop, where the program's
// handler runs. The name is claimed before the rest of the program is loaded, so the handler is
// set later, on the main thread, before the loop first runs: a launch that arrives meanwhile waits
// in the loop's queue and reaches the handler.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

namespace zelvora {

class HandoffRelay : public std::enable_shared_from_this<HandoffRelay> {
 public:
  // Made on the main thread, which runs the default main context's loop.
  HandoffRelay() = default;

  // Any thread: the handler is called on the default main context's loop.
  void deliver();

  // Main thread only (refused elsewhere). An empty handler drops what is delivered from now on.
  void set_handler(std::function<void()> handler);

 private:
  void run_handler() const;
  bool on_main_thread() const { return g_thread_self() == main_thread_; }

  GThread* const main_thread_ = g_thread_self();
  std::function<void()> handler_;
};

}  // namespace zelvora
