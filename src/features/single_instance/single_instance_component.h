#pragma once

#include <memory>
#include <string>

#include "features/single_instance/single_instance.h"
#include "shell/application.h"

namespace zelvora {

// The single-instance handoff as a shell component: while the shell is built it claims the name
// or hands this launch to the running copy. The owner keeps the name until the component goes.
class SingleInstanceComponent final : public Component {
 public:
  // `identifier` names the program on the bus; `request` is what this copy forwards when another
  // copy is running.
  SingleInstanceComponent(std::string identifier, HandoffRequest request)
      : identifier_(std::move(identifier)), request_(std::move(request)) {}

  ComponentInit init(Application& app) override;

 private:
  std::string identifier_;
  HandoffRequest request_;
  std::unique_ptr<InstanceLock> lock_;
};

}  // namespace zelvora
