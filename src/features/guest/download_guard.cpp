/*
 * Judges each download started in the view's web context. Addresses the user asked for are
 * recorded in asked_ with the monotonic time: navigations that carry a user gesture, and the link,
 * image or media under the pointer when a context menu opens. When the context reports a new
 * download, judge passes it to DownloadSaving only if it came from this view and asked_ can take
 * its address; any other download of this view is logged and cancelled. The two view handlers only
 * observe and return FALSE, so other handlers still answer the decision and build the menu.
 */
#include "features/guest/download_guard.h"

#include <utility>

#include "features/guest/download_saving.h"

namespace zelvora {
namespace {

// A refused download may still ask for a destination before the cancel takes hold: it gets none.
gboolean refuse_destination(WebKitDownload* download, gchar*, gpointer) {
  // The cancel in judge may not have taken hold yet. Cancelling again and returning TRUE marks the
  // request as handled, so no destination is set.
  webkit_download_cancel(download);
  return TRUE;
}

}  // namespace

// download-started belongs to the web context, which can serve other views too; judge drops those
// views' downloads.
DownloadGuard::DownloadGuard(WebKitWebView* view, GtkWindow* parent, DownloadSaving::Saved saved)
    : view_(GRef<WebKitWebView>::ref(view)),
      parent_(GRef<GtkWindow>::ref(parent)),
      saved_(std::move(saved)),
      decide_policy_(view, "decide-policy", &DownloadGuard::on_decide_policy, this),
      context_menu_(view, "context-menu", &DownloadGuard::on_context_menu, this),
      download_started_(webkit_web_view_get_context(view), "download-started",
                        &DownloadGuard::on_download_started, this) {}

void DownloadGuard::note_user_asked(const char* uri) {
  // A null address records nothing, so such a download can never pass.
  if (uri)
    asked_.note(uri, g_get_monotonic_time());
}

void DownloadGuard::observe_navigation(WebKitNavigationAction* action) {
  // Navigations without a gesture are never recorded, so their downloads fail the check in judge.
  if (webkit_navigation_action_is_user_gesture(action)) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    note_user_asked(webkit_uri_request_get_uri(request));
  }
}

void DownloadGuard::judge(WebKitDownload* download) {
  WebKitWebView* from = webkit_download_get_web_view(download);
  // A download from another view is left for that view's guard. One with no view falls through and
  // is refused below, because `from` is null.
  if (from && from != view_.get())
    return;
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  // Passes only with a view, an address, and a record that take accepts at the current time.
  if (from && uri && asked_.take(uri, g_get_monotonic_time())) {
    DownloadSaving::start(download, parent_.get(), saved_);
    return;
  }
  g_printerr("download refused, not asked for by the user: %s\n", uri ? uri : "(no address)");
  // Connected before the cancel, so a destination request that arrives in between is refused too.
  connect_for_life(download, "decide-destination", refuse_destination);
  webkit_download_cancel(download);
}

gboolean DownloadGuard::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, DownloadGuard* self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    self->observe_navigation(webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  }
  return FALSE;  // observed only: the decision is answered elsewhere
}

gboolean DownloadGuard::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                        WebKitHitTestResult* hit, DownloadGuard* self) {
  // The menu's "save link" and "save image" items download what the pointer was on.
  if (webkit_hit_test_result_context_is_link(hit))
    self->note_user_asked(webkit_hit_test_result_get_link_uri(hit));
  // These checks are separate, not else-if. An image inside a link records both addresses, because
  // the user may pick either save item.
  if (webkit_hit_test_result_context_is_image(hit))
    self->note_user_asked(webkit_hit_test_result_get_image_uri(hit));
  if (webkit_hit_test_result_context_is_media(hit))
    self->note_user_asked(webkit_hit_test_result_get_media_uri(hit));
  return FALSE;  // the menu itself is built elsewhere
}

void DownloadGuard::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                        DownloadGuard* self) {
  self->judge(download);
}

}  // namespace zelvora
