// Keeps the main window useful when its page cannot be shown: a load of the shell page that gets
// no answer, an error status or redirects without end gets the program's own page, which retries
// by itself; a crashed page process is reloaded, within a budget, before the program's own page
// asks the user to reload.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "features/recovery/gateway_probe.h"
#include "rules/reload_budget.h"

namespace zelvora {

class LoadRecovery {
 public:
  LoadRecovery(WebKitWebView* view, std::string start_url);
  LoadRecovery(const LoadRecovery&) = delete;
  LoadRecovery& operator=(const LoadRecovery&) = delete;

 private:
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failed_uri,
                                 GError* error, LoadRecovery* self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, LoadRecovery* self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, LoadRecovery* self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason,
                                        LoadRecovery* self);
  static gboolean on_no_answer(gpointer self);

  void begin_shell_load();
  void end_shell_load();
  // Shows the page and waits for the gateway; a page already shown is not loaded again.
  void show_failure(const std::string& html);
  void show_own_page(const std::string& html);
  void load_start();

  GRef<WebKitWebView> view_;
  std::string start_url_;
  ReloadBudget crash_reloads_;
  GatewayProbe probe_;
  // Loads of our own pages started but not yet seen starting: any other load that starts is a
  // real navigation, which ends the wait for the gateway.
  int own_loads_pending_ = 0;
  bool own_load_ = false;  // the load under way is one of our pages
  // The own page on view, until a real page replaces it: a retry that fails again before
  // anything shows leaves it there, so it is not loaded again.
  std::string shown_;
  // The main frame is loading the start address: its failures are ours to answer.
  bool shell_load_ = false;
  int redirects_ = 0;
  guint error_status_ = 0;  // an error status the shell page answered with, refused
  OwnedSource no_answer_;
  SignalConnection load_failed_;
  SignalConnection load_changed_;
  SignalConnection decide_policy_;
  SignalConnection terminated_;
};

// Attaches recovery to the view for as long as the returned object lives.
std::shared_ptr<LoadRecovery> attach_load_recovery(WebKitWebView* view,
                                                   const std::string& start_url);

}  // namespace zelvora
