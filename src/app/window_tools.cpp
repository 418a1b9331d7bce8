#include "app/window_tools.h"

#include <memory>

#include "app/identity.h"
#include "features/context_menu/context_menu.h"
#include "features/find_bar/find_bar.h"
#include "features/spelling/spelling.h"
#include "features/tray/tray.h"
#include "features/window_keys/window_keys.h"
#include "features/zoom/page_zoom.h"
#include "rules/web_data_dir.h"

namespace zelvora {

void attach_window_tools(Application& app, Window& window, ReloadPage reload) {
  WebKitWebView* view = window.web_view();
  auto zoom = attach_page_zoom(view, web_data_dir_from_environment(identity::kIdentifier));
  auto find = attach_find_bar(window);
  GtkWindow* gtk_window = window.gtk_window();
  auto keys = std::make_shared<WindowKeys>(
      gtk_window, [&app, reload, gtk_window, zoom, find](WindowCommand command) {
        switch (command) {
          case WindowCommand::kFind:
            find->open();
            break;
          case WindowCommand::kZoomIn:
            zoom->zoom_in();
            break;
          case WindowCommand::kZoomOut:
            zoom->zoom_out();
            break;
          case WindowCommand::kZoomReset:
            zoom->reset();
            break;
          case WindowCommand::kReload:
          case WindowCommand::kReloadBypassingCache:
            reload(command == WindowCommand::kReloadBypassingCache);
            break;
          case WindowCommand::kClose:
            // As the window's close button: hidden while the tray shows, else the program ends.
            gtk_window_close(gtk_window);
            break;
          case WindowCommand::kQuit:
            handle_tray_menu(app, "quit");
            break;
          case WindowCommand::kNone:
            break;
        }
      });
  auto menu = attach_context_menu(view, {[find] { find->open(); }, [reload] { reload(false); }});
  app.keep(zoom);
  app.keep(find);
  app.keep(keys);
  app.keep(menu);
  app.keep(attach_spelling(view));
}

}  // namespace zelvora
