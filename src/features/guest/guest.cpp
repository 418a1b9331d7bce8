#include "features/guest/guest.h"

#include <utility>

#include "features/guest/download_guard.h"
#include "features/guest/script_dialogs.h"

namespace zelvora {
namespace {

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, GtkWindow* window) {
  return answer_script_dialog(window, dialog);
}

struct GuestRules {
  GuestRules(GtkWindow* window, WebKitWebView* view, DownloadSaving::Saved saved)
      : downloads(view, window, std::move(saved)),
        script_dialog(view, "script-dialog", on_script_dialog, window) {}

  DownloadGuard downloads;
  SignalConnection script_dialog;
};

}  // namespace

std::shared_ptr<void> attach_guest_rules(GtkWindow* window, WebKitWebView* view,
                                         std::function<void(const std::string& path)> saved) {
  return std::make_shared<GuestRules>(window, view, std::move(saved));
}

}  // namespace zelvora
