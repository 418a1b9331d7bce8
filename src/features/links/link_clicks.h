// Links the user asks to open elsewhere, and windows a page asks for. A middle click or a
// Ctrl+click on a link never changes the window's page: the address goes to whoever opens it
// elsewhere (the desktop's browser). A new window, from a link to "_blank" or window.open(), still
// opens nowhere (the page's owner refuses it); when the user asked for it with a click or a key,
// the window says so now and then.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "base/signal_connection.h"
#include "rules/notice_pace.h"

namespace zelvora {

struct LinkClickHooks {
  std::function<void(const std::string& uri)> open_elsewhere;
  std::function<void()> new_window_refused;
};

class LinkClicks {
 public:
  // A refused window is told at most once in this long.
  static constexpr int64_t kNoticeIntervalMicroseconds = int64_t{120} * 1000 * 1000;

  // Connect it before the page's owner, which stops the new-window decisions it answers.
  LinkClicks(WebKitWebView* view, LinkClickHooks hooks);
  LinkClicks(const LinkClicks&) = delete;
  LinkClicks& operator=(const LinkClicks&) = delete;

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, LinkClicks* self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action,
                              LinkClicks* self);
  void window_refused(WebKitNavigationAction* action);

  LinkClickHooks hooks_;
  NoticePace pace_;
  SignalConnection decide_policy_;
  SignalConnection create_;
};

}  // namespace zelvora
