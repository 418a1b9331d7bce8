// What a page inside the window may do: downloads only when the user asked and only where the
// user says (download_guard.h), script dialogs that name their page and can be stopped
// (script_dialogs.h), printing only just after the user's own input (print_guard.h).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

namespace zelvora {

// Attaches the rules to the view of `window` for as long as the returned object lives; the
// program's own scripts run in `script_world`, and `saved` hears the path of each download saved.
std::shared_ptr<void> attach_guest_rules(GtkWindow* window, WebKitWebView* view,
                                         const std::string& script_world,
                                         std::function<void(const std::string& path)> saved);

}  // namespace zelvora
