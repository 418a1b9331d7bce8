#include "features/window_keys/window_keys.h"

#include <utility>

namespace zelvora {
namespace {

WindowCommand command_with_ctrl(guint keyval) {
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_f:
      return WindowCommand::kFind;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return WindowCommand::kZoomIn;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return WindowCommand::kZoomOut;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      return WindowCommand::kZoomReset;
    case GDK_KEY_r:
    case GDK_KEY_F5:
      return WindowCommand::kReload;
    case GDK_KEY_w:
      return WindowCommand::kClose;
    case GDK_KEY_q:
      return WindowCommand::kQuit;
    default:
      return WindowCommand::kNone;
  }
}

WindowCommand command_with_ctrl_shift(guint keyval) {
  switch (gdk_keyval_to_lower(keyval)) {
    // Plus is a shifted key on most layouts.
    case GDK_KEY_plus:
    case GDK_KEY_equal:
      return WindowCommand::kZoomIn;
    case GDK_KEY_r:
    case GDK_KEY_F5:
      return WindowCommand::kReloadBypassingCache;
    default:
      return WindowCommand::kNone;
  }
}

WindowCommand command_for(guint keyval, GdkModifierType modifiers) {
  if (modifiers == GDK_CONTROL_MASK)
    return command_with_ctrl(keyval);
  if (modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK))
    return command_with_ctrl_shift(keyval);
  if (keyval == GDK_KEY_F5 && modifiers == 0)
    return WindowCommand::kReload;
  if (keyval == GDK_KEY_F5 && modifiers == GDK_SHIFT_MASK)
    return WindowCommand::kReloadBypassingCache;
  return WindowCommand::kNone;
}

// The key in the first layout, whatever layout is active.
guint first_layout_keyval(const GdkEventKey* event) {
  guint keyval = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  if (!gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                           static_cast<GdkModifierType>(event->state), 0, &keyval,
                                           nullptr, nullptr, nullptr))
    return event->keyval;
  return keyval;
}

}  // namespace

WindowCommand window_command_for(guint keyval, guint layout_keyval, GdkModifierType state) {
  const auto modifiers =
      static_cast<GdkModifierType>(state & gtk_accelerator_get_default_mod_mask());
  WindowCommand command = command_for(keyval, modifiers);
  if (command == WindowCommand::kNone && layout_keyval != keyval)
    command = command_for(layout_keyval, modifiers);
  return command;
}

WindowKeys::WindowKeys(GtkWindow* window, Handler handler)
    : handler_(std::move(handler)),
      key_press_(window, "key-press-event", &WindowKeys::on_key_press, this) {}

// Runs before the window hands the key to the focused widget, the web view among them.
gboolean WindowKeys::on_key_press(GtkWidget*, GdkEventKey* event, WindowKeys* self) {
  WindowCommand command = window_command_for(event->keyval, first_layout_keyval(event),
                                             static_cast<GdkModifierType>(event->state));
  if (command == WindowCommand::kNone)
    return FALSE;
  self->handler_(command);
  return TRUE;
}

}  // namespace zelvora
