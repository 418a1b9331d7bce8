/*
 * Builds the shell's WebKit web context, using either WebKit's default storage or a given data
 * folder. It turns on the web sandbox before any web process can start.
 */
#include "shell/web_context.h"

#include "rules/web_data_dir.h"
#include "shell/web_sandbox.h"

namespace zelvora {

Result<GRef<WebKitWebContext>> create_web_context(const std::optional<std::string>& data_dir) {
  if (!data_dir) {
    auto context = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    enable_web_sandbox_where_possible(context.get(), std::nullopt);
    return context;
  }

  // The folder is created first, because WebKit stores data there and the sandbox facts stat it. A
  // missing folder gives no facts.
  Status created = ensure_private_dir(*data_dir);
  if (!created.ok())
    return Failure{created.error()};

  auto manager = GRef<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", data_dir->c_str(),
                                      "base-cache-directory", data_dir->c_str(), nullptr));
  auto context = GRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // Before anything can start a web process; the data directory stays with the network process.
  enable_web_sandbox_where_possible(context.get(), data_dir);

  // Cookies are kept as a text file named kCookiesFileName inside the data folder, beside the
  // website data and cache.
  GCharPtr cookies(g_build_filename(data_dir->c_str(), kCookiesFileName, nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                               cookies.get(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
  return context;
}

}  // namespace zelvora
