#include "app/setup.h"

#include <memory>
#include <utility>

#include "app/identity.h"
#include "base/environment.h"
#include "carried/resources.h"
#include "features/accessibility/listener_catch_up.h"
#include "features/guest/guest.h"
#include "features/main_window/main_window.h"
#include "features/recovery/load_recovery.h"
#include "features/tray/tray.h"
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
  spec.url = page.url;
  spec.title = std::string(identity::kProductName);
  spec.inner_size = kMainWindowSize;
  spec.min_inner_size = kMainWindowMinSize;
  spec.icon = window_icon.value();
  spec.user_scripts = {page.integration_script};
  spec.controlled_by_automation = page.controlled_by_automation;
  Result<Window*> created = app.create_window(spec);
  if (!created.ok())
    return Failure{created.error()};

  add_tray(app, std::move(shared_icon), page.indicator_libraries);

  Window& main_window = *created.value();
  accept_all_cookies(main_window);
  // Ahead of load recovery, which answers some of the view's decisions: this sees them all.
  app.keep(attach_guest_rules(main_window.gtk_window(), main_window.web_view()));
  app.keep(attach_load_recovery(main_window.web_view(), page.url));
  app.keep(attach_listener_catch_up(main_window.web_view()));
  return Ok{};
}

}  // namespace zelvora
