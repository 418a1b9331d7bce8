// Prints the page on view, the agent's frame included, through GTK's print dialog. The user asks
// for it with a key; the page's own window.print() goes elsewhere (the page's owner).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

class PagePrint {
 public:
  PagePrint(WebKitWebView* view, GtkWindow* parent);
  PagePrint(const PagePrint&) = delete;
  PagePrint& operator=(const PagePrint&) = delete;

  // Shows the print dialog once the key that asked has been handled; one at a time.
  void print();

 private:
  static gboolean on_idle(gpointer self);

  GRef<WebKitWebView> view_;
  GRef<GtkWindow> parent_;
  // The last print job, kept until the next one: it prints on after its dialog has closed.
  GRef<WebKitPrintOperation> operation_;
  bool dialog_open_ = false;
  OwnedSource idle_;
};

}  // namespace zelvora
