#include "features/guest/script_dialogs.h"

#include <utility>

namespace zelvora {
namespace {

constexpr const char* kTitle = "Zelvora";
constexpr const char* kStopLabel = "Не показывать больше сообщений этой страницы";
constexpr const char* kReportHandler = "zelvoraDialog";

// In the pages' own world, every frame: tells the program's script, which listens in its own
// world, of each alert and confirm just before it. The text is converted once, as the engine
// would, so that the dialog shows what was reported.
constexpr const char* kNoticeScript = R"js((() => {
  for (const name of ['alert', 'confirm']) {
    const real = window[name];
    if (typeof real !== 'function') continue;
    window[name] = function (message) {
      const text = message === undefined ? '' : String(message);
      window.dispatchEvent(new CustomEvent('zelvora-dialog', { detail: text }));
      return real.call(window, text);
    };
  }
})();)js";

using ScriptDialogRef = GPtr<WebKitScriptDialog, webkit_script_dialog_unref>;

// The page's dialog, held while ours shows; the page goes on once ours is gone, however it went
// (answered, closed, or destroyed with the window).
struct PendingAnswer {
  ScriptDialogRef page_dialog;
  std::shared_ptr<DialogStops> stops;
  std::string page;
  GtkWidget* stop = nullptr;  // the check box, owned by the dialog; none on a first dialog
  ~PendingAnswer() { webkit_script_dialog_close(page_dialog.get()); }
};

void forget_pending(gpointer pending, GClosure*) {
  delete static_cast<PendingAnswer*>(pending);
}

void on_response(GtkDialog* dialog, gint response, PendingAnswer* pending) {
  WebKitScriptDialog* page_dialog = pending->page_dialog.get();
  if (webkit_script_dialog_get_dialog_type(page_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(page_dialog, response == GTK_RESPONSE_OK);
  if (pending->stop && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(pending->stop)))
    pending->stops->stop(pending->page);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  GRef<JSCValue> value = GRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get()))
    return std::nullopt;
  GCharPtr text(jsc_value_to_string(value.get()));
  return std::string(text.get());
}

}  // namespace

ScriptDialogs::ScriptDialogs(GtkWindow* parent, WebKitWebView* view,
                             const std::string& script_world)
    : parent_(GRef<GtkWindow>::ref(parent)),
      content_(GRef<WebKitUserContentManager>::ref(webkit_web_view_get_user_content_manager(view))),
      script_world_(script_world),
      notice_script_(webkit_user_script_new(kNoticeScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                            nullptr)),
      script_dialog_(view, "script-dialog", &ScriptDialogs::on_script_dialog, this),
      report_received_(content_.get(),
                       (std::string("script-message-received::") + kReportHandler).c_str(),
                       &ScriptDialogs::on_report, this),
      load_changed_(view, "load-changed", &ScriptDialogs::on_load_changed, this) {
  webkit_user_content_manager_add_script(content_.get(), notice_script_.get());
  webkit_user_content_manager_register_script_message_handler_in_world(
      content_.get(), kReportHandler, script_world_.c_str());
}

ScriptDialogs::~ScriptDialogs() {
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      content_.get(), kReportHandler, script_world_.c_str());
  webkit_user_content_manager_remove_script(content_.get(), notice_script_.get());
}

void ScriptDialogs::on_report(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              ScriptDialogs* self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(value))
    return;
  std::optional<std::string> host = string_property(value, "host");
  if (!host)
    return;
  self->report_ = DialogReport{*host, string_property(value, "text"), g_get_monotonic_time()};
}

void ScriptDialogs::on_load_changed(WebKitWebView*, WebKitLoadEvent event, ScriptDialogs* self) {
  // A new top document: every page in the window is loaded again.
  if (event == WEBKIT_LOAD_COMMITTED) {
    self->stops_->clear();
    self->report_.reset();
  }
}

gboolean ScriptDialogs::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                         ScriptDialogs* self) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      self->answer_page_dialog(dialog, false);
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      self->answer_page_dialog(dialog, true);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      // The page may not keep the user: leaving goes ahead without a question.
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
    default:
      // Handled without a text: the page's prompt() answers null.
      break;
  }
  return TRUE;
}

void ScriptDialogs::answer_page_dialog(WebKitScriptDialog* page_dialog, bool with_cancel) {
  const std::string message = webkit_script_dialog_get_message(page_dialog);
  // A report names the next dialog only.
  const std::string page =
      dialog_asker(std::exchange(report_, std::nullopt), message, g_get_monotonic_time());
  const DialogStops::Next next = stops_->next(page);
  if (next == DialogStops::Next::kAnswerAtOnce) {
    // Stopped: alert returns at once, confirm answers false.
    if (with_cancel)
      webkit_script_dialog_confirm_set_confirmed(page_dialog, FALSE);
    return;
  }
  // "%s": the heading and the page's text are shown as they are, never read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent_.get(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      with_cancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
      dialog_heading(page).c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
  auto* pending =
      new PendingAnswer{ScriptDialogRef(webkit_script_dialog_ref(page_dialog)), stops_, page};
  if (next == DialogStops::Next::kShowWithStop) {
    pending->stop = gtk_check_button_new_with_label(kStopLabel);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    gtk_box_pack_end(GTK_BOX(area), pending->stop, FALSE, FALSE, 0);
    gtk_widget_show(pending->stop);
  }
  if (with_cancel)
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Отмена", GTK_RESPONSE_CANCEL);
  GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), "ОК", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // Enter answers; it never ticks the check box by landing on it first.
  gtk_widget_grab_focus(ok);
  g_signal_connect_data(dialog, "response", as_callback(on_response), pending, forget_pending,
                        GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace zelvora
