// Downloads only when the user asked: a download whose address the user did not ask for with a
// click or a key in the page (a navigation with a user gesture) or with the context menu's save
// items is cancelled before anything is written; one the user asked for goes to DownloadSaving,
// which asks where to save it. Hidden frames, attachment answers to sub-resource loads and
// scripted clicks on download links carry no user gesture.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "features/guest/download_saving.h"

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "rules/user_requests.h"

namespace zelvora {

class DownloadGuard {
 public:
  // Watches the view's navigation decisions (observing only: whoever answers them still does)
  // and context menus, and its downloads. Save dialogs are transient for `parent`; `saved`
  // hears each file saved.
  DownloadGuard(WebKitWebView* view, GtkWindow* parent, DownloadSaving::Saved saved);
  DownloadGuard(const DownloadGuard&) = delete;
  DownloadGuard& operator=(const DownloadGuard&) = delete;

  // A download of `uri` that follows is the user's: for a menu item that saves a link or an
  // image, where the menu is built elsewhere.
  void note_user_asked(const char* uri);
  // A navigation decision: one the user started with a click or a key may turn into a download.
  void observe_navigation(WebKitNavigationAction* action);
  // Lets a download go to the save dialog or cancels it; downloads of other views are left.
  void judge(WebKitDownload* download);

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, DownloadGuard* self);
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, DownloadGuard* self);
  static void on_download_started(WebKitWebContext* context, WebKitDownload* download,
                                  DownloadGuard* self);

  GRef<WebKitWebView> view_;
  GRef<GtkWindow> parent_;
  DownloadSaving::Saved saved_;
  UserRequests asked_;
  SignalConnection decide_policy_;
  SignalConnection context_menu_;
  SignalConnection download_started_;
};

}  // namespace zelvora
