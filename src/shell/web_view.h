// The web view of a shell window: user scripts in every frame, no inspector. What the page may
// do (new windows, permissions, navigation) its owner decides (shell/page_supervisor.h).
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "base/gobject_ptr.h"

namespace zelvora {

// The scripts are registered before anything loads, so they already run in the first document.
// In a named script world they share each document with the page but none of its scripts'
// objects, and only they reach the script message handlers registered in that world.
// Only a test host makes a view `controlled_by_automation`, for WebKit's WebDriver.
GRef<WebKitWebView> create_web_view(WebKitWebContext* context,
                                    const std::vector<std::string>& user_scripts,
                                    const std::string& script_world = "",
                                    bool controlled_by_automation = false);

}  // namespace zelvora
