// What a page inside the window may do: downloads only when the user asked and only where the
// user says (download_guard.h), and script dialogs in the program's own name
// (script_dialogs.h).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

namespace zelvora {

// Attaches the rules to the view of `window` for as long as the returned object lives;
// `saved` hears the path of each download saved.
std::shared_ptr<void> attach_guest_rules(GtkWindow* window, WebKitWebView* view,
                                         std::function<void(const std::string& path)> saved);

}  // namespace zelvora
