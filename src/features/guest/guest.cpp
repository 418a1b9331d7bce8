/*
 * Bundles the download, script dialog and print guards for one view into a single object. The
 * caller holds them as an opaque shared_ptr, so all three live and die together.
 */
#include "features/guest/guest.h"

#include <utility>

#include "features/guest/download_guard.h"
#include "features/guest/print_guard.h"
#include "features/guest/script_dialogs.h"

namespace zelvora {
namespace {

struct GuestRules {
  GuestRules(GtkWindow* window, WebKitWebView* view, const std::string& script_world,
             DownloadSaving::Saved saved)
      : downloads(view, window, std::move(saved)),
        dialogs(window, view, script_world),
        printing(view) {}

  // Built in declaration order and destroyed in reverse.
  DownloadGuard downloads;
  ScriptDialogs dialogs;
  PrintGuard printing;
};

}  // namespace

std::shared_ptr<void> attach_guest_rules(GtkWindow* window, WebKitWebView* view,
                                         const std::string& script_world,
                                         std::function<void(const std::string& path)> saved) {
  // The shared_ptr<void> still runs ~GuestRules on last release, because make_shared binds the
  // deleter.
  return std::make_shared<GuestRules>(window, view, script_world, std::move(saved));
}

}  // namespace zelvora
