#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zelvora {

// What a later copy sends to the running one: its whole argument vector and working directory.
struct HandoffRequest {
  std::vector<std::string> argv;
  std::string cwd;
};

// The request of this process: argv as given, the working directory or "" when it is gone.
HandoffRequest current_handoff_request(int argc, char** argv);

// Runs on the bus dispatch thread of the owning copy, never on the GTK main thread.
using HandoffCallback = std::function<void(const HandoffRequest& request)>;

// Held by the owning copy for the life of the process: the bus connection, the served object and
// the bus name. Destroying it releases the name, so the next copy to start becomes the owner.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

struct OwnerOutcome {
  std::unique_ptr<InstanceLock> lock;
};
// No usable session bus: this copy runs unprotected. `warning` is for the diagnostic log.
struct UnprotectedOutcome {
  std::string warning;
};
// Another copy owns the name and accepted our request: this process should exit with status 0.
struct HandedOffOutcome {};
// Start-up must fail with `message`.
struct FailedOutcome {
  std::string message;
};
using RegistrationOutcome =
    std::variant<OwnerOutcome, UnprotectedOutcome, HandedOffOutcome, FailedOutcome>;

struct RegistrationOptions {
  std::string identifier;
  HandoffRequest request;
  HandoffCallback callback;
  // How long connecting to the bus may take before this copy gives up and runs unprotected.
  std::chrono::milliseconds connect_bound{5000};
};

// Claims the single-instance name on the session bus or hands this launch over to its owner.
// Reads DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR.
RegistrationOutcome register_single_instance(RegistrationOptions options);

}  // namespace zelvora
