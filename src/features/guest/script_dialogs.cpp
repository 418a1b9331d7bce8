#include "features/guest/script_dialogs.h"

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {
namespace {

constexpr const char* kTitle = "Zelvora";

using ScriptDialogRef = GPtr<WebKitScriptDialog, webkit_script_dialog_unref>;

// The page's dialog, held while ours shows; the page goes on once ours is gone, however it went
// (answered, closed, or destroyed with the window).
struct PendingAnswer {
  ScriptDialogRef page_dialog;
  ~PendingAnswer() { webkit_script_dialog_close(page_dialog.get()); }
};

void forget_pending(gpointer pending, GClosure*) {
  delete static_cast<PendingAnswer*>(pending);
}

void on_response(GtkDialog* dialog, gint response, PendingAnswer* pending) {
  WebKitScriptDialog* page_dialog = pending->page_dialog.get();
  if (webkit_script_dialog_get_dialog_type(page_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(page_dialog, response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_own_dialog(GtkWindow* parent, WebKitScriptDialog* page_dialog, bool with_cancel) {
  // "%s": the page's text is shown as it is, never read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      with_cancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(page_dialog));
  gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
  if (with_cancel)
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Отмена", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "ОК", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  auto* pending = new PendingAnswer{ScriptDialogRef(webkit_script_dialog_ref(page_dialog))};
  g_signal_connect_data(dialog, "response", as_callback(on_response), pending, forget_pending,
                        GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace

gboolean answer_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      show_own_dialog(parent, dialog, false);
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      show_own_dialog(parent, dialog, true);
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

}  // namespace zelvora
