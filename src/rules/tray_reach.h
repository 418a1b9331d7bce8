// Whether anybody can see and click the tray icon: the rule behind TRAY_READY.
#pragma once

namespace zelvora {

// What the desktop offers the tray icon at one moment.
struct TrayHosts {
  bool indicator = false;         // the indicator exists (it needs the session bus)
  bool watcher = false;           // a StatusNotifierWatcher owns its name on the session bus
  bool watcher_has_host = false;  // that watcher says a host draws the items registered with it
  bool x11 = false;               // the display is an X11 one
  bool x11_tray_manager = false;  // something there owns the system-tray selection
};

// With a watcher the indicator registers its item there and shows nothing else, so only the
// watcher's host can draw it; without one the indicator falls back to an X11 status icon, which
// only a system-tray manager embeds.
bool tray_icon_reachable(const TrayHosts& hosts);

// Whether making the indicator is worth it yet: a watcher takes its item (a host may come later),
// or an X11 system-tray manager embeds its fall-back icon. Until then the indicator would show
// nothing anywhere, and its libraries and fall-back icon would only take memory.
bool tray_icon_worth_making(const TrayHosts& hosts);

}  // namespace zelvora
