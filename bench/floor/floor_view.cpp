/*
 * Builds the web view the bench programs share, following the product's steps in order: the
 * renderer switch is set before any view exists, a web context is made on the product's data
 * directory, and a view with the integration script is created on it. Cookies are then accepted
 * always. load_start_page points a view made this way at the product's start address.
 */
#include "floor_view.h"

#include "app/identity.h"
#include "base/environment.h"
#include "carried/resources.h"
#include "rules/web_data_dir.h"
#include "shell/web_context.h"
#include "shell/web_view.h"

namespace zelvora::bench {

Result<GRef<WebKitWebView>> create_product_like_view() {
  // Read by the web engine when its first web view starts, as in the product.
  Status env = set_env_if_absent("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  if (!env.ok())
    return Failure{env.error()};

  // An error from the context is passed on as it is, and no view has been made by then.
  auto context = create_web_context(web_data_dir_from_environment(identity::kIdentifier));
  if (!context.ok())
    return Failure{context.error()};
  GRef<WebKitWebView> view = create_web_view(context.value().get(), {integration_script()});
  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context.value().get());
  // The policy is set on the context's cookie manager, so every view on this context shares it.
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
  return view;
}

void load_start_page(WebKitWebView* view) {
  webkit_web_view_load_uri(view, std::string(identity::kStartUrl).c_str());
}

}  // namespace zelvora::bench
