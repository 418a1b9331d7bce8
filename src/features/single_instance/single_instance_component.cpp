#include "features/single_instance/single_instance_component.h"

#include "features/main_window/show_main.h"

namespace zelvora {

ComponentInit SingleInstanceComponent::init(Application& app) {
  RegistrationOptions options;
  options.identifier = identifier_;
  options.request = std::move(request_);
  // The forwarded arguments and directory are of no use to the running copy.
  options.callback = [&app](const HandoffRequest&) { show_main(app); };

  auto outcome = register_single_instance(std::move(options));
  if (auto* owner = std::get_if<OwnerOutcome>(&outcome)) {
    lock_ = std::move(owner->lock);
    return ComponentInit::proceed();
  }
  if (auto* unprotected = std::get_if<UnprotectedOutcome>(&outcome)) {
    // A debug-level message: nothing is printed unless G_MESSAGES_DEBUG asks for it.
    g_debug("%s", unprotected->warning.c_str());
    return ComponentInit::proceed();
  }
  if (std::holds_alternative<HandedOffOutcome>(outcome))
    return ComponentInit::handed_off();
  return ComponentInit::failed(std::get<FailedOutcome>(outcome).message);
}

}  // namespace zelvora
