// zelvora with some of its parts left out, for measuring what each part costs beside the whole:
//   zelvora_parts [tray] [bus] [script]
// names the parts to leave out: "tray" loads no indicator library (so neither the indicator nor
// the menu libraries), "bus" claims no single-instance name (no connection, no dispatch thread),
// "script" injects an empty script instead of the integration script. With no argument it is the
// program as shipped, linked in one piece.
#include <set>
#include <string>
#include <utility>

#include "app/run.h"

int main(int argc, char** argv) {
  const std::set<std::string> left_out(argv + 1, argv + argc);
  zelvora::StartPage page = zelvora::product_start_page();
  if (left_out.count("tray"))
    page.indicator_libraries.clear();
  if (left_out.count("script"))
    page.integration_script.clear();
  zelvora::Application::SetupHook setup = [page](zelvora::Application& app) {
    return zelvora::setup_app(app, page);
  };
  if (left_out.count("bus"))
    zelvora::run_owner(zelvora::OwnerStart{argc, argv, nullptr, nullptr}, std::move(setup));
  zelvora::run_with_setup(argc, argv, std::move(setup));
}
