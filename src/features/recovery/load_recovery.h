// Keeps the main window useful when its page cannot be shown: a gateway that does not answer gets
// the program's own page that retries by itself, and a crashed page process is reloaded, within a
// budget, before the program's own page asks the user to reload.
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
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason,
                                        LoadRecovery* self);

  void show_own_page(const std::string& html);
  void load_start();

  GRef<WebKitWebView> view_;
  std::string start_url_;
  ReloadBudget crash_reloads_;
  GatewayProbe probe_;
  // Loads of our own pages started but not yet seen starting: any other load that starts is a
  // real navigation, which ends the wait for the gateway.
  int own_loads_pending_ = 0;
  SignalConnection load_failed_;
  SignalConnection load_changed_;
  SignalConnection terminated_;
};

// Attaches recovery to the view for as long as the returned object lives.
std::shared_ptr<LoadRecovery> attach_load_recovery(WebKitWebView* view,
                                                   const std::string& start_url);

}  // namespace zelvora
