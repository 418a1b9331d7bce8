// The setup step: runs once at the event loop's first turn and builds the main window.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "carried/resources.h"
#include "features/tray/indicator_loader.h"
#include "shell/application.h"

namespace zelvora {

// What the main window opens, and the one script added to every frame.
struct StartPage {
  std::string url;
  std::string integration_script;
  // Application-indicator libraries for the tray icon, tried in order.
  std::vector<std::string> indicator_libraries = kIndicatorLibraries;
  // Test hosts only: the main window's view is made for WebKit's WebDriver.
  bool controlled_by_automation = false;
  // The page posts "started" to the program once it is up (the shell page does); a page that
  // does not say so is loaded again after a while.
  bool awaits_started_sign = true;
  // Where the integration script runs: the program's own script world, apart from the page's
  // scripts. Empty only for a test host that measures the script as a page would see it.
  std::string script_world = kScriptWorld;
};

// The gateway's application page and the carried integration script.
StartPage product_start_page();

Status setup_app(Application& app, const StartPage& page);

}  // namespace zelvora
