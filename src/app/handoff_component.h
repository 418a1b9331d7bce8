// The owning copy's side of the single-instance handoff as a shell component: it keeps the name
// claimed during the first steps for the life of the process, and brings the main window forward
// for each second launch. The name is released when the component goes, after everything else.
#pragma once

#include <memory>

#include "features/single_instance/single_instance.h"
#include "launch/handoff_relay.h"
#include "shell/application.h"

namespace zelvora {

class HandoffComponent final : public Component {
 public:
  // `lock` is empty when this copy runs without a session bus.
  HandoffComponent(std::unique_ptr<InstanceLock> lock, std::shared_ptr<HandoffRelay> relay)
      : lock_(std::move(lock)), relay_(std::move(relay)) {}
  ~HandoffComponent() override;

  ComponentInit init(Application& app) override;

 private:
  std::unique_ptr<InstanceLock> lock_;
  std::shared_ptr<HandoffRelay> relay_;
};

}  // namespace zelvora
