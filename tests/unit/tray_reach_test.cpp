/*
 * Drives tray_icon_reachable and tray_icon_worth_making through tables of TrayHosts, each row
 * naming the desktop it models.
 */
#include <gtest/gtest.h>

#include "rules/tray_reach.h"

namespace zelvora {
namespace {

// One row: a description printed on failure, the hosts present and the expected answer.
struct Case {
  const char* desktop;
  TrayHosts hosts;
  bool reachable;
};

// Fields: indicator, watcher, watcher_has_host, x11, x11_tray_manager.
const Case kCases[] = {
    {"no session bus, so no indicator, even beside a tray manager",
     {false, false, false, true, true},
     false},
    {"no indicator although a host is there", {false, true, true, false, false}, false},
    {"KDE, Xfce or GNOME with the extension on Wayland", {true, true, true, false, false}, true},
    {"the same on X11", {true, true, true, true, false}, true},
    {"a watcher with no host on Wayland", {true, true, false, false, false}, false},
    {"a watcher with no host takes the item from the X11 tray manager",
     {true, true, false, true, true},
     false},
    {"GNOME on Wayland without an extension", {true, false, false, false, false}, false},
    {"an X11 session with a system tray only", {true, false, false, true, true}, true},
    {"an X11 session with no tray of any kind", {true, false, false, true, false}, false},
    {"a tray manager flag means nothing off X11", {true, false, false, false, true}, false},
};

// By these rows the icon is reachable only with an indicator and either a watcher that has a host,
// or no watcher on X11 with a tray manager; a watcher without a host rules out the X11 fallback.
TEST(TrayReach, FollowsWhatTheDesktopOffers) {
  for (const Case& c : kCases)
    EXPECT_EQ(tray_icon_reachable(c.hosts), c.reachable) << c.desktop;
}

// Fields as above; `indicator` plays no part in whether to make it.
TEST(TrayReach, MakesTheIndicatorOnlyWhereSomethingTakesIt) {
  const struct {
    const char* desktop;
    TrayHosts hosts;
    bool worth_making;
  } cases[] = {
      {"no watcher and no tray manager on X11", {false, false, false, true, false}, false},
      {"no watcher on Wayland", {false, false, false, false, false}, false},
      {"a watcher with no host yet", {false, true, false, false, false}, true},
      {"a watcher with its host", {false, true, true, true, false}, true},
      {"an X11 system tray only", {false, false, false, true, true}, true},
      {"a tray manager flag means nothing off X11", {false, false, false, false, true}, false},
  };
  // By these rows the indicator is worth making when a watcher exists, host or not, or on X11 with
  // a tray manager.
  for (const auto& c : cases)
    EXPECT_EQ(tray_icon_worth_making(c.hosts), c.worth_making) << c.desktop;
}

}  // namespace
}  // namespace zelvora
