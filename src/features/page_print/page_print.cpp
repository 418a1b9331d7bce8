/*
 * Defers the print dialog to an idle callback. dialog_open_ turns away further print() calls until
 * run_dialog returns.
 */
#include "features/page_print/page_print.h"

namespace zelvora {

PagePrint::PagePrint(WebKitWebView* view, GtkWindow* parent)
    : view_(GRef<WebKitWebView>::ref(view)), parent_(GRef<GtkWindow>::ref(parent)) {}

void PagePrint::print() {
  if (dialog_open_)
    return;
  dialog_open_ = true;
  idle_ = attach_timer(g_idle_source_new(), &PagePrint::on_idle, this);
}

// The dialog runs its own loop until it closes.
gboolean PagePrint::on_idle(gpointer data) {
  auto* self = static_cast<PagePrint*>(data);
  // Replacing operation_ drops the previous job's reference only when a new one starts.
  self->operation_ =
      GRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(self->view_.get()));
  webkit_print_operation_run_dialog(self->operation_.get(), self->parent_.get());
  // Cleared only after the dialog's loop ends, so requests made while it is open are dropped.
  self->dialog_open_ = false;
  return G_SOURCE_REMOVE;
}

}  // namespace zelvora
