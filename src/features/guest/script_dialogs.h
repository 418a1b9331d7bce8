// A page's alert, confirm, prompt and beforeunload dialogs. Alert and confirm become the
// program's own modal dialogs titled "Zelvora" that say which site's page speaks; from a page's
// second dialog on the user may stop that page's dialogs until the window's page loads again.
// Prompt, the one that asks for secrets, is refused and answers null; a page cannot hold the
// user with a beforeunload question.
//
// Which frame asks is not in the engine's request. A small script in the pages' own world calls
// the program's script (in its own world, see kScriptWorld) with a DOM event just before each
// alert and confirm; that script reads its frame's origin where the page cannot change it and
// reports it with the text. A report names only the dialog right after it with that text; a
// dialog without one names no site.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "rules/guest_gestures.h"

namespace zelvora {

class ScriptDialogs {
 public:
  // Answers the view's script dialogs, with dialogs transient for `parent`; the reports come
  // from scripts in `script_world`.
  ScriptDialogs(GtkWindow* parent, WebKitWebView* view, const std::string& script_world);
  ~ScriptDialogs();
  ScriptDialogs(const ScriptDialogs&) = delete;
  ScriptDialogs& operator=(const ScriptDialogs&) = delete;

 private:
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                   ScriptDialogs* self);
  static void on_report(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                        ScriptDialogs* self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, ScriptDialogs* self);

  void answer_page_dialog(WebKitScriptDialog* dialog, bool with_cancel);

  GRef<GtkWindow> parent_;
  GRef<WebKitUserContentManager> content_;
  std::string script_world_;
  GPtr<WebKitUserScript, webkit_user_script_unref> notice_script_;
  std::optional<DialogReport> report_;
  // Shared with the dialogs on screen, which may outlive this object at exit.
  std::shared_ptr<DialogStops> stops_ = std::make_shared<DialogStops>();
  SignalConnection script_dialog_;
  SignalConnection report_received_;
  SignalConnection load_changed_;
};

}  // namespace zelvora
