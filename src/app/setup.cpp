#include "app/setup.h"

#include <memory>
#include <utility>

#include "app/identity.h"
#include "app/window_tools.h"
#include "base/environment.h"
#include "carried/resources.h"
#include "features/accessibility/listener_watch.h"
#include "features/announcer/announcer.h"
#include "features/guest/guest.h"
#include "features/main_window/main_window.h"
#include "features/recovery/recovery_pages.h"
#include "features/tray/tray.h"
#include "rules/request_path.h"
#include "shell/data_dir_check.h"
#include "shell/page_supervisor.h"
#include "shell/pixbuf.h"

namespace zelvora {
namespace {

Result<RgbaImage> decode_shell_icon() {
  GBytesPtr png = shell_icon_png();
  gsize size = 0;
  const void* data = g_bytes_get_data(png.get(), &size);
  return decode_png(data, size);
}

Status check_url(const std::string& url) {
  GErrorSlot error;
  GUriPtr parsed(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, error.out()));
  if (!parsed)
    return Failure{"invalid start address " + url + ": " + error.message()};
  return Ok{};
}

// Accepting every cookie lets the agent page inside its cross-origin frame keep a session.
void accept_all_cookies(Window& window) {
  WebKitWebContext* context = webkit_web_view_get_context(window.web_view());
  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context);
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
}

// The gateway also answers by name; its pages' links may use either.
constexpr const char* kGatewayByName = "http://localhost:4000/";

// The integration script posts "started" here, from the integration script's world, once the
// shell page has said that its first screen is up.
constexpr const char* kStartedHandler = "zelvoraShell";
// Tells the shell page, in the top document only, that a sign-in will not outlast the program.
constexpr const char* kSignInNotKeptScript =
    "window.zelvoraHost = Object.freeze({ signInKept: false });";

void say_sign_in_not_kept(WebKitWebView* view) {
  GPtr<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(kSignInNotKeptScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view),
                                         script.get());
}

std::shared_ptr<PageSupervisor> supervise_page(WebKitWebView* view, const StartPage& page) {
  PageSupervisorSpec spec;
  spec.start_url = page.url;
  // The embedded copy of the shell page moves itself to the gateway's page.
  spec.own_origins = {std::string(identity::kStartUrl), std::string(kAppScheme) + "://localhost/"};
  spec.pages.gateway_down = [url = page.url] { return gateway_down_page(url); };
  spec.pages.gateway_error = [url = page.url](const std::string& what) {
    return gateway_error_page(url, what);
  };
  spec.pages.web_process_crashed = [url = page.url] { return web_process_crashed_page(url); };
  if (page.awaits_started_sign) {
    spec.started_handler = kStartedHandler;
    spec.started_world = kScriptWorld;
  }
  spec.reader_restart_fragment = "restarted-for-reader";
  return std::make_shared<PageSupervisor>(view, std::move(spec));
}

// Inside WebKit's sandbox the web process does not hear listeners registered after it started
// (README, "Web sandbox"); the program hears them for it. Outside, it hears them itself.
void follow_listeners(Application& app, WebKitWebView* view,
                      const std::shared_ptr<PageSupervisor>& supervisor) {
  if (!webkit_web_context_get_sandbox_enabled(webkit_web_view_get_context(view)))
    return;
  PageSupervisor* owner = supervisor.get();
  app.keep(
      std::make_shared<ListenerWatch>([owner](const std::set<std::string>& events, bool fresh) {
        owner->listeners_now(events, fresh);
      }));
}

}  // namespace

StartPage product_start_page() {
  return StartPage{std::string(identity::kStartUrl), integration_script()};
}

Status setup_app(Application& app, const StartPage& page) {
  // The web engine reads this when its first web view starts, so it must be in place before.
  Status env = set_env_if_absent("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  if (!env.ok()) {
    app.fail(env.error());
    return Ok{};
  }

  Result<RgbaImage> icon = decode_shell_icon();
  if (!icon.ok())
    return Failure{icon.error()};
  Status url = check_url(page.url);
  if (!url.ok())
    return url;
  // The window's icon shares these pixels; the tray icon, once it is made, writes them into its
  // icon file and keeps a copy of its own.
  auto shared_icon = std::make_shared<const RgbaImage>(std::move(icon.value()));
  Result<GRef<GdkPixbuf>> window_icon = to_pixbuf(shared_icon);
  if (!window_icon.ok())
    return Failure{window_icon.error()};

  WindowSpec spec;
  spec.label = kMainWindowLabel;
  // The page's owner loads it, once it is in place.
  spec.title = std::string(identity::kProductName);
  spec.inner_size = kMainWindowSize;
  spec.min_inner_size = kMainWindowMinSize;
  spec.icon = window_icon.value();
  spec.user_scripts = {page.integration_script};
  spec.script_world = page.script_world;
  spec.controlled_by_automation = page.controlled_by_automation;
  Result<Window*> created = app.create_window(spec);
  if (!created.ok())
    return Failure{created.error()};

  // The first load starts before the rest of the set-up (the tray waits for the bus); only the
  // window's tools come before it, since they must see its first document.
  Window& main_window = *created.value();
  WebKitWebView* view = main_window.web_view();
  if (app.web_data_dir() && !check_web_data_keeping(*app.web_data_dir(), page.url))
    say_sign_in_not_kept(view);
  // The window's tools watch every document and see a click that opens a link elsewhere before
  // the page's owner does; they reload through the owner, made next.
  auto owner = std::make_shared<std::weak_ptr<PageSupervisor>>();
  WindowToolsSpec tools_spec;
  tools_spec.reload = [owner](bool bypass_cache) {
    if (auto supervisor = owner->lock())
      supervisor->reload(bypass_cache);
  };
  tools_spec.own_origins = {page.url, std::string(identity::kStartUrl), kGatewayByName};
  std::shared_ptr<WindowTools> tools = attach_window_tools(app, main_window, tools_spec);
  auto supervisor = supervise_page(view, page);
  *owner = supervisor;
  supervisor->start();
  // Kept before the watch, so it is released after the watch that reports to it.
  app.keep(supervisor);

  add_tray(app, std::move(shared_icon), page.indicator_libraries);
  accept_all_cookies(main_window);
  // Downloads and script dialogs: the page's owner refuses what it must and lets every other
  // decision through, so these rules see each navigation the user started.
  app.keep(attach_guest_rules(main_window.gtk_window(), view, kScriptWorld,
                              [tools](const std::string& path) { tools->announce_saved(path); }));
  follow_listeners(app, view, supervisor);
  app.keep(attach_announcer(main_window, kScriptWorld));
  return Ok{};
}

}  // namespace zelvora
