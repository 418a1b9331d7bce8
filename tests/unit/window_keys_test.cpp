/*
 * Tests the mapping from a key event or mouse button to a WindowCommand. Each key case gives the
 * keyval as typed, the keyval of the same physical key in the first layout and the modifier state,
 * and any key that is not one of the window's own shortcuts must give kNone so that it reaches the
 * page.
 */
#include "features/window_keys/window_keys.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(WindowKeysTest, TakesOnlyItsOwnKeysInAnyLayout) {
  using Command = WindowCommand;
  constexpr auto kCtrl = GDK_CONTROL_MASK;
  constexpr auto kShift = GDK_SHIFT_MASK;
  constexpr auto kAlt = GDK_MOD1_MASK;
  struct Case {
    const char* name;
    guint keyval;
    guint layout_keyval;  // the same key in the first layout
    guint state;
    Command command;
  };
  // The Russian-layout rows send a Cyrillic keyval with the Latin one in layout_keyval, so
  // matching must go by the first layout; Caps Lock is ignored, while an extra Shift or Alt
  // changes or cancels the command, as Ctrl+Shift+R, Ctrl+Alt+F and Shift+Escape show.
  const Case cases[] = {
      {"Ctrl+F", GDK_KEY_f, GDK_KEY_f, kCtrl, Command::kFind},
      {"Ctrl+F, Russian layout", GDK_KEY_Cyrillic_a, GDK_KEY_f, kCtrl, Command::kFind},
      {"Ctrl+F, Caps Lock", GDK_KEY_F, GDK_KEY_F, kCtrl | GDK_LOCK_MASK, Command::kFind},
      {"Ctrl+Q, Russian layout", GDK_KEY_Cyrillic_shorti, GDK_KEY_q, kCtrl, Command::kQuit},
      {"Ctrl+W", GDK_KEY_w, GDK_KEY_w, kCtrl, Command::kClose},
      {"Ctrl+=", GDK_KEY_equal, GDK_KEY_equal, kCtrl, Command::kZoomIn},
      {"Ctrl+Shift+= gives plus", GDK_KEY_plus, GDK_KEY_plus, kCtrl | kShift, Command::kZoomIn},
      {"Ctrl+keypad plus", GDK_KEY_KP_Add, GDK_KEY_KP_Add, kCtrl, Command::kZoomIn},
      {"Ctrl+minus", GDK_KEY_minus, GDK_KEY_minus, kCtrl, Command::kZoomOut},
      {"Ctrl+0", GDK_KEY_0, GDK_KEY_0, kCtrl, Command::kZoomReset},
      {"F5", GDK_KEY_F5, GDK_KEY_F5, 0, Command::kReload},
      {"Ctrl+R", GDK_KEY_r, GDK_KEY_r, kCtrl, Command::kReload},
      {"Ctrl+Shift+R", GDK_KEY_R, GDK_KEY_R, kCtrl | kShift, Command::kReloadBypassingCache},
      {"Shift+F5", GDK_KEY_F5, GDK_KEY_F5, kShift, Command::kReloadBypassingCache},
      {"F3", GDK_KEY_F3, GDK_KEY_F3, 0, Command::kFindNext},
      {"Shift+F3", GDK_KEY_F3, GDK_KEY_F3, kShift, Command::kFindPrevious},
      {"Ctrl+G", GDK_KEY_g, GDK_KEY_g, kCtrl, Command::kFindNext},
      {"Ctrl+Shift+G, Russian layout", GDK_KEY_Cyrillic_PE, GDK_KEY_G, kCtrl | kShift,
       Command::kFindPrevious},
      {"Ctrl+P", GDK_KEY_p, GDK_KEY_p, kCtrl, Command::kPrint},
      {"F11", GDK_KEY_F11, GDK_KEY_F11, 0, Command::kFullScreen},
      {"Escape", GDK_KEY_Escape, GDK_KEY_Escape, 0, Command::kLeaveFullScreen},
      {"Alt+Left", GDK_KEY_Left, GDK_KEY_Left, kAlt, Command::kBack},
      {"Alt+Right", GDK_KEY_Right, GDK_KEY_Right, kAlt, Command::kForward},
      {"the Back key", GDK_KEY_Back, GDK_KEY_Back, 0, Command::kBack},
      // The page's own keys, the integration script's among them.
      {"Ctrl+Shift+L", GDK_KEY_L, GDK_KEY_L, kCtrl | kShift, Command::kNone},
      {"Ctrl+Shift+Q", GDK_KEY_Q, GDK_KEY_Q, kCtrl | kShift, Command::kNone},
      {"Ctrl+Alt+F", GDK_KEY_f, GDK_KEY_f, kCtrl | GDK_MOD1_MASK, Command::kNone},
      {"F alone", GDK_KEY_f, GDK_KEY_f, 0, Command::kNone},
      {"Ctrl+C", GDK_KEY_c, GDK_KEY_c, kCtrl, Command::kNone},
      {"Left alone", GDK_KEY_Left, GDK_KEY_Left, 0, Command::kNone},
      {"Ctrl+Left", GDK_KEY_Left, GDK_KEY_Left, kCtrl, Command::kNone},
      {"Shift+Escape", GDK_KEY_Escape, GDK_KEY_Escape, kShift, Command::kNone},
  };
  for (const Case& c : cases) {
    // state is kept as guint in the table and cast back to GdkModifierType for the call.
    EXPECT_EQ(window_command_for(c.keyval, c.layout_keyval, static_cast<GdkModifierType>(c.state)),
              c.command)
        << c.name;
  }
}

TEST(WindowKeysTest, TheMousesSideButtonsGoBackAndForward) {
  // Buttons 8 and 9 are the usual back and forward side buttons.
  EXPECT_EQ(window_command_for_button(8), WindowCommand::kBack);
  EXPECT_EQ(window_command_for_button(9), WindowCommand::kForward);
  // The primary, middle and secondary buttons and the wheel's 4 and 5 give no command.
  for (guint button : {1u, 2u, 3u, 4u, 5u})
    EXPECT_EQ(window_command_for_button(button), WindowCommand::kNone) << button;
}

}  // namespace
}  // namespace zelvora
