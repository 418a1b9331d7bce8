/*
 * Records the monotonic time of the last key or button press from a device in the view. A page's
 * print request goes ahead only when print_allowed accepts that time against now; otherwise it is
 * refused and logged.
 */
#include "features/guest/print_guard.h"

#include <cstdio>

#include "rules/guest_gestures.h"

namespace zelvora {

PrintGuard::PrintGuard(WebKitWebView* view)
    : key_press_(view, "key-press-event", &PrintGuard::on_key, this),
      button_press_(view, "button-press-event", &PrintGuard::on_button, this),
      print_(view, "print", &PrintGuard::on_print, this) {}

void PrintGuard::note_input(bool sent_by_a_program) {
  // Synthetic events leave last_input_ unchanged, so they never enable printing.
  if (!sent_by_a_program)
    last_input_ = g_get_monotonic_time();
}

gboolean PrintGuard::on_key(GtkWidget*, GdkEventKey* event, PrintGuard* self) {
  // Returning FALSE only observes the key; the page still gets it.
  self->note_input(event->send_event);
  return FALSE;  // the page gets the key as before
}

gboolean PrintGuard::on_button(GtkWidget*, GdkEventButton* event, PrintGuard* self) {
  self->note_input(event->send_event);
  return FALSE;
}

gboolean PrintGuard::on_print(WebKitWebView*, WebKitPrintOperation*, PrintGuard* self) {
  if (print_allowed(self->last_input_, g_get_monotonic_time()))
    return FALSE;  // the engine's print dialog
  std::fputs("print refused, not asked for by the user\n", stderr);
  // TRUE marks the request as handled, so no print dialog opens.
  return TRUE;
}

}  // namespace zelvora
