/*
 * Turns key presses on the window and side-button presses on the page into WindowCommand values
 * and passes any command to the handler, whose result says whether the event was used. A key is
 * looked up by its exact set of modifiers, first as typed. If that gives nothing, the same
 * physical key is looked up as it is in the first layout, so shortcuts still work while another
 * layout is active.
 */
#include "features/window_keys/window_keys.h"

#include <utility>

namespace zelvora {
namespace {

WindowCommand command_with_ctrl(guint keyval) {
  // Lowercased so that an uppercase keyval, such as Caps Lock gives, still matches.
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_f:
      return WindowCommand::kFind;
    case GDK_KEY_g:
      return WindowCommand::kFindNext;
    case GDK_KEY_p:
      return WindowCommand::kPrint;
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
  // With Shift held the letter arrives uppercase; for example, Ctrl+Shift+R gives GDK_KEY_R, which
  // becomes GDK_KEY_r here.
  switch (gdk_keyval_to_lower(keyval)) {
    // Plus is a shifted key on most layouts.
    case GDK_KEY_plus:
    case GDK_KEY_equal:
      return WindowCommand::kZoomIn;
    case GDK_KEY_r:
    case GDK_KEY_F5:
      return WindowCommand::kReloadBypassingCache;
    case GDK_KEY_g:
      return WindowCommand::kFindPrevious;
    default:
      return WindowCommand::kNone;
  }
}

WindowCommand command_alone(guint keyval) {
  switch (keyval) {
    case GDK_KEY_F3:
      return WindowCommand::kFindNext;
    case GDK_KEY_F5:
      return WindowCommand::kReload;
    case GDK_KEY_F11:
      return WindowCommand::kFullScreen;
    case GDK_KEY_Escape:
      return WindowCommand::kLeaveFullScreen;
    case GDK_KEY_Back:
      return WindowCommand::kBack;
    case GDK_KEY_Forward:
      return WindowCommand::kForward;
    default:
      return WindowCommand::kNone;
  }
}

WindowCommand command_with_shift(guint keyval) {
  switch (keyval) {
    case GDK_KEY_F3:
      return WindowCommand::kFindPrevious;
    case GDK_KEY_F5:
      return WindowCommand::kReloadBypassingCache;
    default:
      return WindowCommand::kNone;
  }
}

WindowCommand command_with_alt(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return WindowCommand::kBack;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return WindowCommand::kForward;
    default:
      return WindowCommand::kNone;
  }
}

WindowCommand command_for(guint keyval, GdkModifierType modifiers) {
  // The modifiers must equal one of these sets exactly, so Ctrl+Alt+F matches none and gives
  // kNone.
  switch (static_cast<guint>(modifiers)) {
    case 0:
      return command_alone(keyval);
    case GDK_SHIFT_MASK:
      return command_with_shift(keyval);
    case GDK_MOD1_MASK:
      return command_with_alt(keyval);
    case GDK_CONTROL_MASK:
      return command_with_ctrl(keyval);
    case GDK_CONTROL_MASK | GDK_SHIFT_MASK:
      return command_with_ctrl_shift(keyval);
    default:
      return WindowCommand::kNone;
  }
}

// The key in the first layout, whatever layout is active.
guint first_layout_keyval(const GdkEventKey* event) {
  guint keyval = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  // Group 0 is the first layout. The event's modifiers are passed so the shift level still
  // applies. A keycode with no entry there leaves the typed keyval.
  if (!gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                           static_cast<GdkModifierType>(event->state), 0, &keyval,
                                           nullptr, nullptr, nullptr))
    return event->keyval;
  return keyval;
}

}  // namespace

WindowCommand window_command_for(guint keyval, guint layout_keyval, GdkModifierType state) {
  // The default mask keeps Shift, Control, Alt, Super, Hyper and Meta but drops Caps Lock and Num
  // Lock, so neither lock stops a shortcut.
  const auto modifiers =
      static_cast<GdkModifierType>(state & gtk_accelerator_get_default_mod_mask());
  WindowCommand command = command_for(keyval, modifiers);
  // For example, under a Cyrillic layout, Ctrl with the F key gives a keyval that matches nothing;
  // the first-layout keyval GDK_KEY_f then gives kFind.
  if (command == WindowCommand::kNone && layout_keyval != keyval)
    command = command_for(layout_keyval, modifiers);
  return command;
}

WindowCommand window_command_for_button(guint button) {
  // X11 and Wayland number the side buttons so: back, then forward.
  switch (button) {
    case 8:
      return WindowCommand::kBack;
    case 9:
      return WindowCommand::kForward;
    default:
      return WindowCommand::kNone;
  }
}

WindowKeys::WindowKeys(GtkWindow* window, GtkWidget* page, Handler handler)
    : handler_(std::move(handler)),
      key_press_(window, "key-press-event", &WindowKeys::on_key_press, this),
      button_press_(page, "button-press-event", &WindowKeys::on_button_press, this) {}

// Runs before the window hands the key to the focused widget, the web view among them.
gboolean WindowKeys::on_key_press(GtkWidget*, GdkEventKey* event, WindowKeys* self) {
  WindowCommand command = window_command_for(event->keyval, first_layout_keyval(event),
                                             static_cast<GdkModifierType>(event->state));
  // TRUE stops GTK from passing the key on. kNone never reaches the handler.
  return command != WindowCommand::kNone && self->handler_(command);
}

// Runs before the page's own handling of the press.
gboolean WindowKeys::on_button_press(GtkWidget*, GdkEventButton* event, WindowKeys* self) {
  // Only single presses count: GDK also sends GDK_2BUTTON_PRESS and GDK_3BUTTON_PRESS for double
  // and triple clicks, which would otherwise repeat back or forward.
  if (event->type != GDK_BUTTON_PRESS)
    return FALSE;
  WindowCommand command = window_command_for_button(event->button);
  return command != WindowCommand::kNone && self->handler_(command);
}

}  // namespace zelvora
