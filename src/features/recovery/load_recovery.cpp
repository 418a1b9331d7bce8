#include "features/recovery/load_recovery.h"

#include <utility>

#include "features/recovery/load_recovery_policy.h"
#include "features/recovery/recovery_pages.h"

namespace zelvora {
namespace {

constexpr guint kGatewayRetrySeconds = 3;
// The local gateway answers in milliseconds; a page still without an answer after this waits
// for something that will not come.
constexpr guint kShellAnswerSeconds = 15;

}  // namespace

LoadRecovery::LoadRecovery(WebKitWebView* view, std::string start_url)
    : view_(GRef<WebKitWebView>::ref(view)),
      start_url_(std::move(start_url)),
      probe_(start_url_, kGatewayRetrySeconds, [this] { load_start(); }),
      load_failed_(view, "load-failed", &LoadRecovery::on_load_failed, this),
      load_changed_(view, "load-changed", &LoadRecovery::on_load_changed, this),
      decide_policy_(view, "decide-policy", &LoadRecovery::on_decide_policy, this),
      terminated_(view, "web-process-terminated", &LoadRecovery::on_web_process_terminated, this) {
  // The window's first load may have been asked for already.
  const gchar* uri = webkit_web_view_get_uri(view);
  if (webkit_web_view_is_loading(view) && uri && is_start_address(uri, start_url_))
    begin_shell_load();
}

void LoadRecovery::begin_shell_load() {
  shell_load_ = true;
  redirects_ = 0;
  error_status_ = 0;
  no_answer_ = attach_timer(g_timeout_source_new_seconds(kShellAnswerSeconds),
                            &LoadRecovery::on_no_answer, this);
}

void LoadRecovery::end_shell_load() {
  shell_load_ = false;
  no_answer_.reset();
}

gboolean LoadRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                      LoadRecovery* self) {
  if (!self->shell_load_)
    return FALSE;
  const guint status = self->error_status_;
  const int redirects = self->redirects_;
  self->end_shell_load();
  if (status) {
    self->show_failure(
        gateway_error_page(self->start_url_, "ответил ошибкой HTTP " + std::to_string(status)));
    return TRUE;
  }
  switch (classify_shell_load_failure(error, redirects)) {
    case ShellLoadFailure::kNoAnswer:
      self->show_failure(gateway_down_page(self->start_url_));
      return TRUE;
    case ShellLoadFailure::kRedirectLoop:
      self->show_failure(gateway_error_page(self->start_url_, "перенаправляет запрос по кругу"));
      return TRUE;
    case ShellLoadFailure::kLeftToEngine:
      break;
  }
  return FALSE;
}

void LoadRecovery::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, LoadRecovery* self) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      self->end_shell_load();
      if (self->own_loads_pending_ > 0) {
        --self->own_loads_pending_;
        self->own_load_ = true;
        return;
      }
      self->own_load_ = false;
      self->probe_.stop();
      const gchar* uri = webkit_web_view_get_uri(view);
      if (uri && is_start_address(uri, self->start_url_))
        self->begin_shell_load();
      return;
    }
    case WEBKIT_LOAD_REDIRECTED:
      ++self->redirects_;
      return;
    case WEBKIT_LOAD_COMMITTED:
      // An answer came; a page that then fails is the engine's to show.
      self->end_shell_load();
      if (!self->own_load_)
        self->shown_.clear();
      return;
    case WEBKIT_LOAD_FINISHED:
      return;
  }
}

gboolean LoadRecovery::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, LoadRecovery* self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !self->shell_load_)
    return FALSE;
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision))
    return FALSE;
  const guint status = webkit_uri_response_get_status_code(
      webkit_response_policy_decision_get_response(response_decision));
  if (!is_error_status(status))
    return FALSE;
  // Refused before it shows: the load fails, and the failure shows our page instead.
  self->error_status_ = status;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean LoadRecovery::on_no_answer(gpointer data) {
  auto* self = static_cast<LoadRecovery*>(data);
  // Destroys this very source, which GLib allows while it runs.
  self->end_shell_load();
  webkit_web_view_stop_loading(self->view_.get());
  self->show_failure(gateway_down_page(self->start_url_));
  return G_SOURCE_REMOVE;
}

void LoadRecovery::on_web_process_terminated(WebKitWebView*,
                                             WebKitWebProcessTerminationReason reason,
                                             LoadRecovery* self) {
  // Ended on purpose by the program, which loads the page again itself: no crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
    return;
  // Our own pages are gone with the process too; whatever was pending will never start.
  self->own_loads_pending_ = 0;
  self->shown_.clear();
  self->end_shell_load();
  if (self->crash_reloads_.try_take(ReloadBudget::Clock::now())) {
    self->load_start();
    return;
  }
  self->probe_.stop();
  self->show_own_page(web_process_crashed_page(self->start_url_));
}

void LoadRecovery::show_failure(const std::string& html) {
  if (html != shown_)
    show_own_page(html);
  probe_.start();
}

void LoadRecovery::show_own_page(const std::string& html) {
  ++own_loads_pending_;
  shown_ = html;
  // The start address as base: the page's button and a reload go back to the gateway.
  webkit_web_view_load_alternate_html(view_.get(), html.c_str(), start_url_.c_str(),
                                      start_url_.c_str());
}

void LoadRecovery::load_start() {
  webkit_web_view_load_uri(view_.get(), start_url_.c_str());
}

std::shared_ptr<LoadRecovery> attach_load_recovery(WebKitWebView* view,
                                                   const std::string& start_url) {
  return std::make_shared<LoadRecovery>(view, start_url);
}

}  // namespace zelvora
