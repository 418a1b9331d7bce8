#include "app/handoff_component.h"

#include "features/main_window/show_main.h"

namespace zelvora {

HandoffComponent::~HandoffComponent() {
  // Launches still on their way find no handler; then the name goes with the lock.
  if (relay_)
    relay_->set_handler(nullptr);
}

ComponentInit HandoffComponent::init(Application& app) {
  // The forwarded arguments and directory are of no use to the running copy.
  if (relay_)
    relay_->set_handler([&app] { show_main(app); });
  return ComponentInit::proceed();
}

}  // namespace zelvora
