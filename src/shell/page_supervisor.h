// The one owner of a window's page. It alone starts loads of the main frame, shows the
// program's own pages when the start page cannot be shown, reloads after a crash, restarts the
// web process for assistive technology that started listening later, and answers the view's
// policy decisions (new windows, main-frame answers, permissions).
//
// What the main frame is about is one state; every event moves it through `on_*` handlers in
// page_supervisor.cpp, and nowhere else.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "rules/reload_budget.h"
#include "shell/gateway_probe.h"

namespace zelvora {

// The program's own pages, as whole HTML documents.
struct OwnPages {
  std::function<std::string()> gateway_down;
  // `what_went_wrong` ends a sentence naming the gateway: "ответил ошибкой HTTP 500".
  std::function<std::string(const std::string& what_went_wrong)> gateway_error;
  std::function<std::string()> web_process_crashed;
};

struct PageSupervisorSpec {
  std::string start_url;
  // Addresses of other origins the main frame may show besides the start address's: the
  // program's own. Any other origin is refused there; frames go anywhere.
  std::vector<std::string> own_origins;
  OwnPages pages;
  // The start page posts "started" to this script message handler once it has come up; a
  // committed start page that does not within a limit is loaded again. Empty: no such watch.
  std::string started_handler;
  // The script world that handler is registered in; empty: the pages' own.
  std::string started_world;
  // Added as the fragment of the start address when the page is restarted for a reader that
  // started listening later, so that the page can tell its user why. Empty: none.
  std::string reader_restart_fragment;
};

class PageSupervisor {
 public:
  enum class State {
    kIdle,           // nothing asked for yet
    kStartLoading,   // the start address is loading, no answer yet
    kStartStarting,  // the start page committed, its sign that it started not yet come
    kStartUp,        // the start page said it started (or has no such sign to give)
    kOtherPage,      // another page of the start address's origin
    kOwnPage,        // one of the program's own pages
  };

  PageSupervisor(WebKitWebView* view, PageSupervisorSpec spec);
  ~PageSupervisor();
  PageSupervisor(const PageSupervisor&) = delete;
  PageSupervisor& operator=(const PageSupervisor&) = delete;

  // The first load of the start address.
  void start();
  // What the user's reload does: the start page loads again, from the network when
  // `bypass_cache`; whatever else is on view (an own page, another page) gives way to it.
  void reload(bool bypass_cache);
  // The event types assistive technology listens to now. The first report is what the web
  // process was told when it started; `fresh` says the desktop's accessibility switched on just
  // now, so the web process started with none. A set that grows beyond what the web process
  // was told restarts it, within a budget, once the reports have settled.
  void listeners_now(const std::set<std::string>& events, bool fresh);

  State state() const { return state_; }
  int restarts() const { return restarts_; }

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, PageSupervisor* self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failed_uri,
                                 GError* error, PageSupervisor* self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, PageSupervisor* self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason,
                                        PageSupervisor* self);
  static void on_started_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                 PageSupervisor* self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action,
                              PageSupervisor* self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        PageSupervisor* self);
  static gboolean on_no_answer(gpointer self);
  static gboolean on_not_started(gpointer self);
  static gboolean on_listeners_settled(gpointer self);
  static void on_cache_cleared(GObject* manager, GAsyncResult* result, gpointer self);

  void enter(State state);
  // After a load that neither failed into our page nor committed.
  State state_of_page_on_view() const;
  bool decide_main_frame_answer(WebKitResponsePolicyDecision* decision);
  bool may_show(const std::string& uri) const;
  // A top document that commits without an answer to refuse (about:blank, data:) gives way to
  // the start page at once.
  void replace_with_start(const std::string& uri);
  // Shows the page and waits for the gateway; a page already shown is not loaded again.
  void show_failure(const std::string& html);
  void show_own_page(const std::string& html);
  // Leaves an own page for the start address, from the network when `bypass_cache`.
  void retry(bool bypass_cache);
  void load_start();
  std::string start_url_with(const std::string& fragment) const;
  void restart_web_process();
  // Ends the web process for a reader that started listening later; the caller loads next.
  void end_web_process();

  GRef<WebKitWebView> view_;
  PageSupervisorSpec spec_;
  State state_ = State::kIdle;
  ReloadBudget crash_reloads_;
  ReloadBudget listener_restarts_;
  GatewayProbe probe_;
  // The retry after the probe clears the cache first: the start page came but did not start.
  bool retry_bypasses_cache_ = false;
  // Loads of our own pages started but not yet seen starting: any other load that starts is a
  // real navigation.
  int own_loads_pending_ = 0;
  // The own page on view, until a real page replaces it: a retry that fails again before
  // anything shows leaves it there, so it is not loaded again.
  std::string shown_;
  std::string committed_uri_;
  int redirects_ = 0;
  guint error_status_ = 0;  // an error status the start page answered with, refused
  OwnedSource no_answer_;
  OwnedSource not_started_;
  // Listener event types: what the current web process was told, and the latest report.
  bool listeners_known_ = false;
  std::set<std::string> told_;
  std::set<std::string> latest_;
  // A restart that waits until the own page gives way to the start page.
  bool restart_pending_ = false;
  int restarts_ = 0;
  OwnedSource settle_;
  GRef<GCancellable> cache_clearing_;
  SignalConnection load_changed_;
  SignalConnection load_failed_;
  SignalConnection decide_policy_;
  SignalConnection terminated_;
  SignalConnection create_;
  SignalConnection permission_request_;
  SignalConnection started_message_;
};

}  // namespace zelvora
