#include "shell/web_view.h"

#include "base/signal_connection.h"

namespace zelvora {
namespace {

// window.open() gets null and nothing opens.
GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

// A link with target "_blank" neither opens a window nor navigates the current page.
gboolean refuse_new_window_navigation(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Nothing the program shows needs the camera, microphone, location, notifications or the
// clipboard, so every request for a permission is refused, whatever kind it is.
gboolean deny_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

GRef<WebKitWebView> create_web_view(WebKitWebContext* context,
                                    const std::vector<std::string>& user_scripts,
                                    bool controlled_by_automation) {
  auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const std::string& source : user_scripts) {
    GPtr<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());
  }

  auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);

  auto view = GRef<WebKitWebView>::ref_sink(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                   content.get(), "settings", settings.get(), "is-controlled-by-automation",
                   controlled_by_automation, nullptr)));
  // The view owns these handlers for its whole life, so nothing needs to disconnect them.
  connect_for_life(view.get(), "create", refuse_new_window);
  connect_for_life(view.get(), "decide-policy", refuse_new_window_navigation);
  connect_for_life(view.get(), "permission-request", deny_permission);
  return view;
}

}  // namespace zelvora
