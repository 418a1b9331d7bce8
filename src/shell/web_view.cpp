/*
 * Assembles a web view from the shared context, a user content manager of its own holding the user
 * scripts, and settings with developer extras turned off.
 */
#include "shell/web_view.h"

namespace zelvora {

GRef<WebKitWebView> create_web_view(WebKitWebContext* context,
                                    const std::vector<std::string>& user_scripts,
                                    const std::string& script_world,
                                    bool controlled_by_automation) {
  auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const std::string& source : user_scripts) {
    // An empty world name puts the scripts beside the page's own scripts; otherwise they go in the
    // named world. Both inject into every frame at document start, and the null allow and block
    // lists match every URL. GPtr unrefs each script at the end of its iteration.
    GPtr<WebKitUserScript, webkit_user_script_unref> script(
        script_world.empty()
            ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(source.c_str(),
                                               WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               script_world.c_str(), nullptr, nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());
  }

  auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);

  // These properties are passed at construction, before the view exists. ref_sink takes the new
  // widget's floating reference, so the returned GRef owns it.
  auto view = GRef<WebKitWebView>::ref_sink(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                   content.get(), "settings", settings.get(), "is-controlled-by-automation",
                   controlled_by_automation, nullptr)));
  return view;
}

}  // namespace zelvora
