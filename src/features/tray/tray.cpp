#include "features/tray/tray.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "base/cancel_after.h"
#include "base/environment.h"
#include "base/signal_connection.h"
#include "features/main_window/show_main.h"
#include "features/tray/tray_host_watch.h"
#include "features/tray/tray_icon_folder.h"

bool TRAY_READY = false;

namespace zelvora {

namespace {

constexpr guint kLibraryCheckDelayMs = 2000;

Result<std::unique_ptr<TrayIcon>> create_tray_icon(const RgbaImage& icon,
                                                   std::unique_ptr<TrayMenu> menu,
                                                   const std::vector<std::string>& libraries) {
  auto api = load_indicator_library(libraries);
  if (!api.ok())
    return Failure{api.error()};
  TrayIconSpec spec;
  spec.id = kTrayId;
  spec.icon = icon;
  return TrayIcon::create(api.value(), std::move(spec), std::move(menu),
                          environment_value("XDG_RUNTIME_DIR"));
}

// The process's shared session bus connection, given up after `bound`. The indicator library
// fetches this connection and watches for the tray service at once; when the service's answer
// comes first, the library goes on without a connection and never registers its item. With the
// connection already made, the library gets it straight away.
Result<GRef<GDBusConnection>> connect_shared_session_bus(std::chrono::milliseconds bound) {
  auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  CancelAfter deadline(cancellable.get(), bound);
  GErrorSlot error;
  auto bus = GRef<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable.get(), error.out()));
  if (!bus)
    return Failure{std::string("no D-Bus session bus: ") + error.message()};
  // The program goes on when the bus closes; only the tray, and the way back to the window
  // through it, go with it.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  return bus;
}

// While the window is hidden, the tray is the only way back to it: when nothing shows the tray
// any more, the window comes back by itself.
void bring_back_if_hidden(Application& app) {
  Window* window = app.window(kMainWindowLabel);
  if (window && !gtk_widget_get_visible(GTK_WIDGET(window->gtk_window())))
    show_main(app);
}

// Follows the desktop and makes the tray icon the first time something there can take it; once
// made, the icon stays for the rest of the run. Sets TRAY_READY as the desktop changes.
class TrayOnDemand {
 public:
  TrayOnDemand(Application& app, GDBusConnection* bus, std::shared_ptr<const RgbaImage> icon,
               std::vector<std::string> libraries)
      : app_(app),
        icon_(std::move(icon)),
        libraries_(std::move(libraries)),
        bus_closed_(bus, "closed", &TrayOnDemand::on_bus_closed, this) {
    watch_ = std::make_unique<TrayHostWatch>(bus, gdk_display_get_default(),
                                             [this](const TrayHosts& hosts) { follow(hosts); });
    check_library_later();
  }

 private:
  // Nothing on the desktop can show the icon any more: the window must not hide.
  static void on_bus_closed(GDBusConnection*, gboolean, GError* error, TrayOnDemand* self) {
    self->watch_.reset();
    if (!self->gave_up_)
      self->give_up(std::string("the D-Bus session bus closed") +
                    (error ? std::string(": ") + error->message : std::string()));
    TRAY_READY = false;
    bring_back_if_hidden(self->app_);
  }

  void follow(TrayHosts hosts) {
    if (!tray_ && !gave_up_ && tray_icon_worth_making(hosts))
      make_tray();
    hosts.indicator = tray_ != nullptr;
    bool was_ready = TRAY_READY;
    TRAY_READY = tray_icon_reachable(hosts);
    if (was_ready && !TRAY_READY)
      bring_back_if_hidden(app_);
  }

  // The icon is made only once the desktop can take it, but a library that cannot be loaded is
  // said wherever the program runs. Loading it to find out takes milliseconds that the window's
  // first page needs more, so it waits until start-up has settled.
  void check_library_later() {
    GSource* timer = g_timeout_source_new(kLibraryCheckDelayMs);
    g_source_set_priority(timer, G_PRIORITY_LOW);
    library_check_ = attach_timer(timer, &TrayOnDemand::on_library_check, this);
  }

  static gboolean on_library_check(gpointer data) {
    auto* self = static_cast<TrayOnDemand*>(data);
    if (!self->tray_ && !self->gave_up_) {
      Status library = check_indicator_library(self->libraries_);
      if (!library.ok())
        self->give_up(library.error());
    }
    return G_SOURCE_REMOVE;
  }

  // Said once: the next change of the desktop does not try again.
  void give_up(const std::string& reason) {
    std::fprintf(stderr, "tray unavailable: %s\n", reason.c_str());
    gave_up_ = true;
  }

  void make_tray() {
    Application& app = app_;
    auto menu = TrayMenu::create({{"open", "Открыть Zelvora"}, {"quit", "Выход"}},
                                 [&app](const std::string& id) { handle_tray_menu(app, id); });
    auto tray = create_tray_icon(*icon_, std::move(menu), libraries_);
    if (!tray.ok()) {
      give_up(tray.error());
      return;
    }
    tray_ = std::move(tray.value());
  }

  Application& app_;
  std::shared_ptr<const RgbaImage> icon_;  // shared with the window's icon
  std::vector<std::string> libraries_;
  std::unique_ptr<TrayIcon> tray_;
  bool gave_up_ = false;
  OwnedSource library_check_;
  SignalConnection bus_closed_;
  std::unique_ptr<TrayHostWatch> watch_;  // last: it goes first and reports no more
};

}  // namespace

void add_tray(Application& app, std::shared_ptr<const RgbaImage> icon,
              const std::vector<std::string>& indicator_libraries) {
  // A copy killed before it could remove its icon folder left it behind; this user's runtime
  // folder is small and lives until logout.
  remove_stale_tray_folders(environment_value("XDG_RUNTIME_DIR"));
  // Without a bus no indicator can be seen, a second launch cannot reach this copy either, and
  // the indicator and menu libraries would only print their own warnings.
  auto bus = connect_shared_session_bus(std::chrono::seconds(2));
  if (!bus.ok()) {
    std::fprintf(stderr, "tray unavailable: %s\n", bus.error().c_str());
    return;
  }
  GRef<GDBusConnection> kept_bus = bus.value();
  app.keep(std::shared_ptr<GDBusConnection>(kept_bus.release(), g_object_unref));
  app.keep(
      std::make_shared<TrayOnDemand>(app, bus.value().get(), std::move(icon), indicator_libraries));
}

void handle_tray_menu(Application& app, const std::string& id) {
  if (id == "open") {
    show_main(app);
  } else if (id == "quit") {
    app.exit(0);
  }
}

}  // namespace zelvora
