/*
 * Runs a copy's start-up in order: read the handoff request, open the display, register the
 * single-instance name, then branch on the outcome. Only an owner or an unprotected copy goes on
 * to load the program library and hand it the start record.
 */
#include "launch/start_up.h"

#include <glib.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "base/fatal.h"
#include "launch/display_check.h"

namespace zelvora {
void start_up(int argc, char** argv, std::string_view identifier,
              const ProgramLoader& load_program) {
  HandoffRequest request = current_handoff_request(argc, argv);
  open_display_or_exit(argv[0]);

  // Made before registering so the callback can capture it; launches that arrive early wait until
  // the program sets a handler.
  auto relay = std::make_shared<HandoffRelay>();
  RegistrationOptions options;
  options.identifier = std::string(identifier);
  options.request = std::move(request);
  // The forwarded arguments and directory are of no use to the running copy.
  options.callback = [relay](const HandoffRequest&) { relay->deliver(); };

  std::unique_ptr<InstanceLock> lock;
  auto outcome = register_single_instance(std::move(options));
  // An unprotected copy goes on with an empty lock.
  if (auto* owner = std::get_if<OwnerOutcome>(&outcome)) {
    lock = std::move(owner->lock);
  } else if (auto* unprotected = std::get_if<UnprotectedOutcome>(&outcome)) {
    // A debug-level message: nothing is printed unless G_MESSAGES_DEBUG asks for it.
    g_debug("%s", unprotected->warning.c_str());
  } else if (std::holds_alternative<HandedOffOutcome>(outcome)) {
    std::exit(0);
  } else {
    fatal("running the application failed: " + std::get<FailedOutcome>(outcome).message);
  }

  Result<ProgramMain> program = load_program();
  if (!program.ok())
    fatal(program.error());
  // The record is moved into the program, which is expected to end the process itself.
  program.value()(OwnerStart{argc, argv, std::move(lock), std::move(relay)});
  fatal("the program returned to its start-up");
}

}  // namespace zelvora
