/*
 * Tests how displays_tried turns the requested GDK backends and the Wayland and X11 display
 * variables into text naming each display tried, and how display_socket_file finds the socket
 * behind an open display.
 */
#include "rules/display_name.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// No backend or "*" means Wayland then X11, and a comma list keeps its order, with "*" adding only
// kinds not yet named. An unset Wayland name falls back to wayland-0, while an unset or empty
// DISPLAY gives no X11 display.
TEST(DisplayNameTest, NamesEveryDisplayGdkTriesInItsOrder) {
  struct Case {
    const char* name;
    DisplayInputs inputs;
    const char* tried;
  };
  const Case cases[] = {
      {"X11 asked, DISPLAY set", {"x11", nullptr, ":99"}, ":99 (X11)"},
      {"X11 asked, DISPLAY unset",
       {"x11", "wayland-1", nullptr},
       "no X11 display (DISPLAY is not set)"},
      {"X11 asked, DISPLAY empty", {"x11", nullptr, ""}, "no X11 display (DISPLAY is not set)"},
      {"Wayland asked, its socket named", {"wayland", "wayland-7", ":1"}, "wayland-7 (Wayland)"},
      {"Wayland asked, the default socket", {"wayland", nullptr, nullptr}, "wayland-0 (Wayland)"},
      {"no backend asked", {nullptr, nullptr, ":3"}, "wayland-0 (Wayland), :3 (X11)"},
      {"any backend", {"*", "w", ":3"}, "w (Wayland), :3 (X11)"},
      {"a list, in its order", {"x11,wayland", "w", ":3"}, ":3 (X11), w (Wayland)"},
      {"a list with any, once each", {"x11,*", "w", ":3"}, ":3 (X11), w (Wayland)"},
      {"only a backend without a display", {"broadway", "w", ":3"}, "none (GDK_BACKEND=broadway)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(displays_tried(c.inputs), c.tried) << c.name;
}

// X11 names map to the numbered socket under /tmp/.X11-unix with any screen suffix dropped; a host
// before the colon, or a missing or non-digit number, gives nothing. Wayland names are joined to
// the runtime folder unless already absolute.
TEST(DisplayNameTest, TheSocketFileOfAnOpenDisplay) {
  using Kind = DisplayKind;
  struct Case {
    Kind kind;
    const char* name;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {Kind::kX11, ":99", "/tmp/.X11-unix/X99"},
      {Kind::kX11, ":0.1", "/tmp/.X11-unix/X0"},
      {Kind::kX11, "localhost:10.0", std::nullopt},
      {Kind::kX11, ":", std::nullopt},
      {Kind::kX11, ":x", std::nullopt},
      {Kind::kWayland, "wayland-0", "/run/user/1000/wayland-0"},
      {Kind::kWayland, "/tmp/compositor", "/tmp/compositor"},
      {Kind::kWayland, "", std::nullopt},
      {Kind::kOther, ":0", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(display_socket_file(c.kind, c.name, "/run/user/1000"), c.file) << c.name;
}

}  // namespace
}  // namespace zelvora
