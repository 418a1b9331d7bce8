/*
 * Builds the main window's tools as one object that the application keeps alive. Its parts are
 * wired to each other through callbacks capturing `this`. Key commands and context-menu entries
 * reach the same find, zoom, history and reload calls, so a shortcut and its menu entry act alike.
 * Every reload goes through the spec's reload callback rather than straight to the view. A link
 * reaches the browser only after may_open_in_browser agrees, and a failed launch is logged and
 * shown as a short notice.
 */
#include "app/window_tools.h"

#include <utility>

#include "app/identity.h"
#include "features/context_menu/context_menu.h"
#include "features/find_bar/find_bar.h"
#include "features/links/frame_history.h"
#include "features/links/link_clicks.h"
#include "features/page_print/page_print.h"
#include "features/page_watch/page_watch.h"
#include "features/spelling/spelling.h"
#include "features/tray/tray.h"
#include "features/window_keys/window_keys.h"
#include "features/window_notice/window_notice.h"
#include "features/zoom/page_zoom.h"
#include "rules/link_target.h"
#include "rules/web_data_dir.h"
#include "rules/zoom_level.h"
#include "shell/desktop_open.h"

namespace zelvora {
namespace {

constexpr const char* kNewWindowNotice =
    "Новые окна здесь не открываются. Ссылку можно открыть в браузере: пункт «Открыть в "
    "браузере» в её меню.";
constexpr const char* kBrowserFailedNotice = "Не удалось открыть ссылку в браузере.";
constexpr const char* kFileFailedNotice = "Не удалось открыть файл.";

class MainWindowTools : public WindowTools {
 public:
  // Members are built in declaration order. The callbacks given here capture `this` and touch the
  // other members only when they are called.
  MainWindowTools(Application& app, Window& window, WindowToolsSpec spec)
      : app_(app),
        window_(window),
        spec_(std::move(spec)),
        notice_(window),
        watch_(window.web_view()),
        history_(window.web_view(), [this] { spec_.reload(false); }),
        links_(window.web_view(),
               {[this](const std::string& uri) { open_in_browser(uri); },
                [this] { notice_.show(kNewWindowNotice, {}, WindowNotice::kShortMs); }}),
        zoom_(attach_page_zoom(window.web_view(),
                               web_data_dir_from_environment(identity::kIdentifier))),
        find_(attach_find_bar(window, [this] { return watch_.selected_text(); })),
        print_(window.web_view(), window.gtk_window()),
        keys_(window.gtk_window(), GTK_WIDGET(window.web_view()),
              [this](WindowCommand command) { return run(command); }),
        menu_(attach_context_menu(window.web_view(), menu_actions())),
        spelling_(attach_spelling(window.web_view())) {
    // This is wired after the initialiser list because both watch_ and history_ must exist before
    // one can feed the other.
    watch_.on_frame_shown([this](const std::string& uri) { history_.frame_shown(uri); });
    // Each new zoom level is shown briefly as the text zoom_percent makes of it.
    zoom_->on_level_shown(
        [this](double level) { notice_.show(zoom_percent(level), {}, WindowNotice::kBriefMs); });
  }

  // Offers opening the saved file or showing it in its folder. `path` is captured by value,
  // because the notice's actions can run after this call has returned.
  void announce_saved(const std::string& path) override {
    GCharPtr name(g_path_get_basename(path.c_str()));
    std::vector<NoticeAction> actions = {
        {"Открыть", [this, path] { open_file(path); }},
        {"Показать в папке", [this, path] { show_in_file_manager(window_.gtk_window(), path); }},
    };
    notice_.show(std::string("Файл «") + name.get() + "» сохранён", std::move(actions),
                 WindowNotice::kWithActionsMs);
  }

 private:
  // Runs while menu_ is being built, but only makes lambdas. The predicate entries are functions,
  // so the menu gets a fresh answer each time it asks.
  ContextMenuActions menu_actions() {
    ContextMenuActions actions;
    actions.find = [this] { find_->open(); };
    actions.reload = [this] { spec_.reload(false); };
    actions.can_go_back = [this] { return history_.can_go_back(); };
    actions.go_back = [this] { history_.go_back(); };
    actions.away_from_agent = [this] { return history_.away_from_agent(); };
    actions.return_to_agent = [this] { history_.return_to_agent(); };
    actions.may_open_in_browser = [this](const std::string& uri) {
      return may_open_in_browser(uri, spec_.own_origins);
    };
    actions.open_in_browser = [this](const std::string& uri) { open_in_browser(uri); };
    return actions;
  }

  // The origin check is made here as well, so a link from link clicks is filtered the same way as
  // one from the menu. A refused link is dropped without a notice, while a failed launch is logged
  // and announced.
  void open_in_browser(const std::string& uri) {
    if (!may_open_in_browser(uri, spec_.own_origins))
      return;
    Status opened = open_on_desktop(window_.gtk_window(), uri);
    if (opened.ok())
      return;
    g_printerr("link not opened in the browser: %s\n", opened.error().c_str());
    notice_.show(kBrowserFailedNotice, {}, WindowNotice::kShortMs);
  }

  void open_file(const std::string& path) {
    // g_filename_to_uri returns null for a relative path. That case then takes the same logging
    // and notice path as a failed launch.
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    Status opened = uri ? open_on_desktop(window_.gtk_window(), uri.get())
                        : Status(Failure{"not a file name: " + path});
    if (opened.ok())
      return;
    g_printerr("file not opened: %s\n", opened.error().c_str());
    notice_.show(kFileFailedNotice, {}, WindowNotice::kShortMs);
  }

  // Reads the state from the GDK window, which exists only once the widget is realized. Before
  // that, the window counts as not full screen.
  bool full_screen() const {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_.gtk_window()));
    return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN);
  }

  // Returns true when the command was handled. A false result (kNone, or an Escape the window does
  // not need) lets the key go on to the page.
  bool run(WindowCommand command) {
    GtkWindow* gtk_window = window_.gtk_window();
    switch (command) {
      case WindowCommand::kFind:
        find_->open();
        return true;
      case WindowCommand::kFindNext:
        find_->find_next();
        return true;
      case WindowCommand::kFindPrevious:
        find_->find_previous();
        return true;
      case WindowCommand::kZoomIn:
        zoom_->zoom_in();
        return true;
      case WindowCommand::kZoomOut:
        zoom_->zoom_out();
        return true;
      case WindowCommand::kZoomReset:
        zoom_->reset();
        return true;
      case WindowCommand::kReload:
      case WindowCommand::kReloadBypassingCache:
        // Both reload commands share one call; only the cache flag differs.
        spec_.reload(command == WindowCommand::kReloadBypassingCache);
        return true;
      case WindowCommand::kBack:
        history_.go_back();
        return true;
      case WindowCommand::kForward:
        history_.go_forward();
        return true;
      case WindowCommand::kPrint:
        print_.print();
        return true;
      case WindowCommand::kFullScreen:
        // Toggles the state: a full-screen window leaves full screen, and any other window enters
        // it.
        if (full_screen())
          gtk_window_unfullscreen(gtk_window);
        else
          gtk_window_fullscreen(gtk_window);
        return true;
      case WindowCommand::kLeaveFullScreen:
        // Escape is the page's key, and the find bar's while it has the focus.
        if (!full_screen() || find_->has_focus())
          return false;
        gtk_window_unfullscreen(gtk_window);
        return true;
      case WindowCommand::kClose:
        // As the window's close button: hidden while the tray shows, else the program ends.
        gtk_window_close(gtk_window);
        return true;
      case WindowCommand::kQuit:
        // Goes through the tray's menu handler with "quit", so the shortcut ends the program the
        // same way the tray's own menu item does.
        handle_tray_menu(app_, "quit");
        return true;
      case WindowCommand::kNone:
        break;
    }
    return false;
  }

  // These are references, so the tools must not outlive the application and window they were made
  // for.
  Application& app_;
  Window& window_;
  // Declared before the members whose callbacks call spec_.reload.
  WindowToolsSpec spec_;
  WindowNotice notice_;
  PageWatch watch_;
  FrameHistory history_;
  LinkClicks links_;
  std::shared_ptr<PageZoom> zoom_;
  std::shared_ptr<FindBar> find_;
  PagePrint print_;
  WindowKeys keys_;
  std::shared_ptr<ContextMenu> menu_;
  std::shared_ptr<SpellingAfterFirstLoad> spelling_;
};

}  // namespace

std::shared_ptr<WindowTools> attach_window_tools(Application& app, Window& window,
                                                 WindowToolsSpec spec) {
  // The application's keep holds the tools alive. The returned pointer lets setup_app's download
  // callback reach announce_saved.
  auto tools = std::make_shared<MainWindowTools>(app, window, std::move(spec));
  app.keep(tools);
  return tools;
}

}  // namespace zelvora
