/*
 * Sends a synthetic Tab press and release to a web view, carrying the hardware keycode that the
 * display's keymap gives Tab.
 */
#include "shell/tab_key.h"

#include <gdk/gdkkeysyms.h>

#include <initializer_list>

namespace zelvora {

namespace {

// The first keymap entry that produces Tab is used. The entry array is freed whether or not a
// lookup succeeded.
guint16 tab_keycode(GdkDisplay* display) {
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 23;  // Tab on a PC keyboard, for a keymap that does not say
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_Tab, &keys,
                                        &count) &&
      count > 0)
    code = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  return code;
}

}  // namespace

void press_tab(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  GdkWindow* window = gtk_widget_get_window(widget);
  // A view that is not realized has no GdkWindow to address the key events to.
  if (!window)
    return;
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  const guint16 code = tab_keycode(display);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The event holds its own reference to the window, which gdk_event_free drops.
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = GDK_KEY_Tab;
    event->key.hardware_keycode = code;
    if (keyboard)
      gdk_event_set_device(event, keyboard);
    gtk_widget_event(widget, event);
    gdk_event_free(event);  // drops the window reference too
  }
}

}  // namespace zelvora
