// Carries a second launch from the bus's dispatch thread to the event loop, where the program's
// handler runs. The name is claimed before the rest of the program is loaded, so the handler is
// set later, on the main thread, before the loop first runs: a launch that arrives meanwhile waits
// in the loop's queue and reaches the handler.
#pragma once

#include <functional>
#include <memory>

namespace zelvora {

class HandoffRelay : public std::enable_shared_from_this<HandoffRelay> {
 public:
  // Any thread: the handler is called on the default main context's loop.
  void deliver();

  // Main thread only. An empty handler drops what is delivered from now on.
  void set_handler(std::function<void()> handler) { handler_ = std::move(handler); }

 private:
  void run_handler() const;

  std::function<void()> handler_;
};

}  // namespace zelvora
