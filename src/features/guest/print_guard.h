// A page prints only when the user asks: the view's "print" request (a page's window.print())
// goes ahead only just after a key or button the user pressed in the page
// (rules/guest_gestures.h); otherwise nothing prints and the program says so on standard error.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>

#include "base/signal_connection.h"

namespace zelvora {

class PrintGuard {
 public:
  explicit PrintGuard(WebKitWebView* view);
  PrintGuard(const PrintGuard&) = delete;
  PrintGuard& operator=(const PrintGuard&) = delete;

 private:
  static gboolean on_key(GtkWidget* view, GdkEventKey* event, PrintGuard* self);
  static gboolean on_button(GtkWidget* view, GdkEventButton* event, PrintGuard* self);
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, PrintGuard* self);

  // Only what the devices gave: an event another program sent (send_event) is no one's press.
  void note_input(bool sent_by_a_program);

  int64_t last_input_ = 0;  // monotonic microseconds, 0 for none yet
  SignalConnection key_press_;
  SignalConnection button_press_;
  SignalConnection print_;
};

}  // namespace zelvora
