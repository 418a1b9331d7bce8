/*
 * Judges one TrayHosts snapshot: with no indicator nothing shows, a watcher counts only with a
 * host, and otherwise only an X11 tray manager does.
 */
#include "rules/tray_reach.h"

namespace zelvora {

bool tray_icon_reachable(const TrayHosts& hosts) {
  if (!hosts.indicator)
    return false;
  if (hosts.watcher)
    return hosts.watcher_has_host;
  return hosts.x11 && hosts.x11_tray_manager;
}

bool tray_icon_worth_making(const TrayHosts& hosts) {
  return hosts.watcher || (hosts.x11 && hosts.x11_tray_manager);
}

}  // namespace zelvora
