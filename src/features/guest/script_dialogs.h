// A page's alert, confirm, prompt and beforeunload dialogs. Which frame asked cannot be told, so
// the program shows no web address: alert and confirm become its own modal dialogs titled
// "Zelvora"; prompt, the one that asks for secrets, is refused and answers null; a page cannot
// hold the user with a beforeunload question.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zelvora {

// Answers a "script-dialog" request of a view whose window is `parent`; always TRUE (handled).
// The alert or confirm dialog shows without blocking the event loop; the page waits for it.
gboolean answer_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog);

}  // namespace zelvora
