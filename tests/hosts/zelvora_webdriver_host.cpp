// The program as shipped, made drivable by WebKit's WebDriver (WebKitWebDriver).
//
// The web context allows automation. When a WebDriver session asks for a browsing context, the
// program's own setup step builds the main window, with the same data directory, script, cookie
// policy and new-window refusal, only with its view marked as controlled by automation (WebKit
// drives no other view). Closing the view from the session destroys the window, which ends the
// program. Only this host ever allows automation: the program itself never does.
//
// `--start-page=URL` opens URL instead of the gateway's page: the window's top document may then
// show that page's origin (a benchmark's own server), which the program's page owner otherwise
// refuses, and the integration script runs in the page's own world, where the benchmark's probe
// times it. Other arguments (the driver's own) are ignored.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/identity.h"
#include "app/run.h"
#include "base/signal_connection.h"
#include "features/main_window/main_window.h"

namespace {

using zelvora::Application;
using zelvora::SignalConnection;
using zelvora::Status;

constexpr std::string_view kStartPageArg = "--start-page=";

// The address given with --start-page, or empty for the gateway's page.
std::string start_page_arg(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, kStartPageArg.size()) == kStartPageArg)
      return std::string(arg.substr(kStartPageArg.size()));
  }
  return {};
}

class AutomationHost {
 public:
  AutomationHost(Application& app, std::string start_url)
      : app_(app), start_url_(std::move(start_url)) {}

  Status start() {
    auto context = app_.web_context();
    if (!context.ok())
      return zelvora::Failure{context.error()};
    webkit_web_context_set_automation_allowed(context.value(), TRUE);
    automation_started_ =
        SignalConnection(context.value(), "automation-started", on_automation_started, this);
    return zelvora::Ok{};
  }

 private:
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    AutomationHost* self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(zelvora::identity::kProductName).c_str());
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    self->create_web_view_ = SignalConnection(session, "create-web-view", on_create_web_view, self);
  }

  // The program has one window: a session gets it once, and nothing more.
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, AutomationHost* self) {
    if (self->app_.window(zelvora::kMainWindowLabel))
      return nullptr;
    zelvora::StartPage page = zelvora::product_start_page();
    page.controlled_by_automation = true;
    if (!self->start_url_.empty()) {
      page.url = self->start_url_;
      // Such a page is no shell page: it never says that it started.
      page.awaits_started_sign = false;
      // The benchmark's probe times the script's passes from the page's own world, as it does
      // in Chromium, where the script runs as a content script of the page's world.
      page.script_world.clear();
    }
    Status set_up = zelvora::setup_app(self->app_, page);
    if (!set_up.ok()) {
      self->app_.fail("Failed to setup app: error encountered during setup hook: " +
                      set_up.error());
      return nullptr;
    }
    zelvora::Window* main_window = self->app_.window(zelvora::kMainWindowLabel);
    if (!main_window)
      return nullptr;
    self->view_closed_ = SignalConnection(main_window->web_view(), "close", on_close, self);
    return main_window->web_view();
  }

  static void on_close(WebKitWebView*, AutomationHost* self) {
    if (zelvora::Window* main_window = self->app_.window(zelvora::kMainWindowLabel))
      gtk_widget_destroy(GTK_WIDGET(main_window->gtk_window()));
  }

  Application& app_;
  std::string start_url_;
  SignalConnection automation_started_;
  SignalConnection create_web_view_;
  SignalConnection view_closed_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string start_url = start_page_arg(argc, argv);
  char* program_only[] = {argv[0], nullptr};
  zelvora::run_with_setup(1, program_only, [start_url](Application& app) -> Status {
    auto host = std::make_shared<AutomationHost>(app, start_url);
    app.keep(host);
    return host->start();
  });
}
