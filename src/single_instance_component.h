#pragma once

#include <memory>

#include "shell.h"
#include "single_instance.h"

namespace zelvora {

// The single-instance handoff as a shell component: while the shell is built it claims the name
// or hands this launch to the running copy. The owner keeps the name until the component goes.
class SingleInstanceComponent final : public Component {
 public:
  // `request` is what this copy forwards when another copy is running.
  explicit SingleInstanceComponent(HandoffRequest request) : request_(std::move(request)) {}

  ComponentInit init(Application& app) override;

 private:
  HandoffRequest request_;
  std::unique_ptr<InstanceLock> lock_;
};

}  // namespace zelvora
