/*
 * Watches the view's policy decisions and its create signal. A middle click or Ctrl+click on a
 * link is ignored here and its address is handed to open_elsewhere. Every other decision returns
 * FALSE and is left to later handlers. A new-window request that came from a user gesture also
 * calls new_window_refused, no more often than pace_ allows.
 */
#include "features/links/link_clicks.h"

#include <utility>

namespace zelvora {
namespace {

// A link the user opens elsewhere, as browsers do: the middle button, or Ctrl with a click.
bool opened_elsewhere(WebKitNavigationAction* action) {
  // Only link clicks are diverted; other navigations made with Ctrl held or the middle button go
  // on as usual.
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return false;
  return webkit_navigation_action_get_mouse_button(action) == GDK_BUTTON_MIDDLE ||
         (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) != 0;
}

}  // namespace

LinkClicks::LinkClicks(WebKitWebView* view, LinkClickHooks hooks)
    : hooks_(std::move(hooks)),
      pace_(kNoticeIntervalMicroseconds),
      decide_policy_(view, "decide-policy", &LinkClicks::on_decide_policy, this),
      create_(view, "create", &LinkClicks::on_create, this) {}

gboolean LinkClicks::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, LinkClicks* self) {
  // Response decisions carry no navigation action, so the cast below would not hold for them.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (opened_elsewhere(action)) {
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Returning TRUE stops later handlers, so the decision is settled here. The address is passed
    // on only when the request has one and the hook is set.
    webkit_policy_decision_ignore(decision);
    if (uri && self->hooks_.open_elsewhere)
      self->hooks_.open_elsewhere(uri);
    return TRUE;
  }
  // Still FALSE afterwards: this only counts the notice, and the refusal is the owner's.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    self->window_refused(action);
  return FALSE;  // the page's owner answers
}

GtkWidget* LinkClicks::on_create(WebKitWebView*, WebKitNavigationAction* action, LinkClicks* self) {
  // Returning nullptr creates no new view.
  self->window_refused(action);
  return nullptr;  // the page's owner answers too: no window
}

void LinkClicks::window_refused(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action))
    return;
  // The time is in monotonic microseconds, the unit of kNoticeIntervalMicroseconds (120 s). The
  // hook runs only when take answers true.
  if (pace_.take(g_get_monotonic_time()) && hooks_.new_window_refused)
    hooks_.new_window_refused();
}

}  // namespace zelvora
