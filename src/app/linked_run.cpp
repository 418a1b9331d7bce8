// Start-up for test hosts, which link the whole program: the same first steps as the shipped
// executable, then the program called directly instead of loaded from its library.
#include "app/identity.h"
#include "app/run.h"
#include "launch/start_up.h"

namespace zelvora {

void run_with_start_page(int argc, char** argv, StartPage page) {
  run_with_setup(argc, argv,
                 [page = std::move(page)](Application& app) { return setup_app(app, page); });
}

void run_with_setup(int argc, char** argv, Application::SetupHook setup) {
  start_up(argc, argv, identity::kIdentifier, [&setup]() -> Result<ProgramMain> {
    return ProgramMain([&setup](OwnerStart start) { run_owner(std::move(start), setup); });
  });
}

}  // namespace zelvora
