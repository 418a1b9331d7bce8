#include "shell/page_supervisor.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "shell/load_recovery_policy.h"

namespace zelvora {
namespace {

constexpr guint kGatewayRetrySeconds = 3;
// The local gateway answers in milliseconds, and the start page comes up in about a second; a
// page still without an answer, or not started, after this waits for something that will not
// come.
constexpr guint kAnswerSeconds = 15;
// A reader registers many listeners at once: one restart once they have settled.
constexpr guint kListenersSettleMs = 1000;
constexpr int kListenerRestarts = 3;
constexpr auto kListenerRestartWindow = std::chrono::minutes(10);

std::string uri_of(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

}  // namespace

PageSupervisor::PageSupervisor(WebKitWebView* view, PageSupervisorSpec spec)
    : view_(GRef<WebKitWebView>::ref(view)),
      spec_(std::move(spec)),
      listener_restarts_(kListenerRestarts, kListenerRestartWindow),
      probe_(spec_.start_url, kGatewayRetrySeconds, [this] { retry(retry_bypasses_cache_); }),
      load_changed_(view, "load-changed", &PageSupervisor::on_load_changed, this),
      load_failed_(view, "load-failed", &PageSupervisor::on_load_failed, this),
      decide_policy_(view, "decide-policy", &PageSupervisor::on_decide_policy, this),
      terminated_(view, "web-process-terminated", &PageSupervisor::on_web_process_terminated, this),
      create_(view, "create", &PageSupervisor::on_create, this),
      permission_request_(view, "permission-request", &PageSupervisor::on_permission_request,
                          this) {
  if (spec_.started_handler.empty())
    return;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  const std::string signal = "script-message-received::" + spec_.started_handler;
  started_message_ =
      SignalConnection(content, signal.c_str(), &PageSupervisor::on_started_message, this);
  if (spec_.started_world.empty())
    webkit_user_content_manager_register_script_message_handler(content,
                                                                spec_.started_handler.c_str());
  else
    webkit_user_content_manager_register_script_message_handler_in_world(
        content, spec_.started_handler.c_str(), spec_.started_world.c_str());
}

PageSupervisor::~PageSupervisor() {
  if (cache_clearing_)
    g_cancellable_cancel(cache_clearing_.get());
}

// -- the state and its timers, in one place ----------------------------------------------------

void PageSupervisor::enter(State state) {
  state_ = state;
  no_answer_.reset();
  not_started_.reset();
  switch (state) {
    case State::kStartLoading:
      redirects_ = 0;
      error_status_ = 0;
      no_answer_ = attach_timer(g_timeout_source_new_seconds(kAnswerSeconds),
                                &PageSupervisor::on_no_answer, this);
      return;
    case State::kStartStarting:
      if (spec_.started_handler.empty()) {
        state_ = State::kStartUp;
        return;
      }
      not_started_ = attach_timer(g_timeout_source_new_seconds(kAnswerSeconds),
                                  &PageSupervisor::on_not_started, this);
      return;
    case State::kIdle:
    case State::kStartUp:
    case State::kOtherPage:
    case State::kOwnPage:
      return;
  }
}

void PageSupervisor::on_load_changed(WebKitWebView* view, WebKitLoadEvent event,
                                     PageSupervisor* self) {
  const std::string uri = uri_of(view);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      if (self->own_loads_pending_ > 0) {
        --self->own_loads_pending_;
        self->enter(State::kOwnPage);
        return;
      }
      // Another origin is refused when it answers: the page on view stays, and so does its state.
      if (!self->may_show(uri))
        return;
      self->probe_.stop();
      self->enter(is_start_address(uri, self->spec_.start_url) ? State::kStartLoading
                                                               : State::kOtherPage);
      return;
    case WEBKIT_LOAD_REDIRECTED:
      ++self->redirects_;
      return;
    case WEBKIT_LOAD_COMMITTED:
      if (self->state_ != State::kOwnPage && !self->may_show(uri)) {
        self->replace_with_start(uri);
        return;
      }
      self->committed_uri_ = uri;
      if (self->state_ == State::kOwnPage)
        return;
      // An answer came; a real page replaces our own.
      self->shown_.clear();
      // A restart that waited for the own page to go (the user's retry came before ours).
      if (std::exchange(self->restart_pending_, false))
        self->settle_ = attach_timer(g_timeout_source_new(kListenersSettleMs),
                                     &PageSupervisor::on_listeners_settled, self);
      self->enter(is_start_address(uri, self->spec_.start_url) ? State::kStartStarting
                                                               : State::kOtherPage);
      return;
    case WEBKIT_LOAD_FINISHED:
      return;
  }
}

gboolean PageSupervisor::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failed_uri,
                                        GError* error, PageSupervisor* self) {
  // Judged by the address that failed: only the gateway's own failing is the gateway's trouble.
  // Another address that a page sent the window to never shows our page, nor the engine's error
  // page; what was on view stays.
  if (!failed_uri || !is_start_origin(failed_uri, self->spec_.start_url)) {
    self->enter(self->state_of_page_on_view());
    return TRUE;
  }
  if (self->state_ != State::kStartLoading) {
    // Another page of the origin that did not come: the page before it is on view.
    if (self->state_ == State::kOtherPage)
      self->enter(self->state_of_page_on_view());
    return FALSE;
  }
  const guint status = self->error_status_;
  const int redirects = self->redirects_;
  if (status) {
    self->show_failure(
        self->spec_.pages.gateway_error("ответил ошибкой HTTP " + std::to_string(status)));
    return TRUE;
  }
  switch (classify_shell_load_failure(error, redirects)) {
    case ShellLoadFailure::kNoAnswer:
      self->show_failure(self->spec_.pages.gateway_down());
      return TRUE;
    case ShellLoadFailure::kRedirectLoop:
      self->show_failure(self->spec_.pages.gateway_error("перенаправляет запрос по кругу"));
      return TRUE;
    case ShellLoadFailure::kLeftToEngine:
      break;
  }
  // Cancelled or refused: what was on view stays, and so does what is known of it.
  self->enter(self->state_of_page_on_view());
  return FALSE;
}

gboolean PageSupervisor::on_no_answer(gpointer data) {
  auto* self = static_cast<PageSupervisor*>(data);
  // Destroys this very source, which GLib allows while it runs.
  self->no_answer_.reset();
  webkit_web_view_stop_loading(self->view_.get());
  self->show_failure(self->spec_.pages.gateway_down());
  return G_SOURCE_REMOVE;
}

void PageSupervisor::on_started_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                        PageSupervisor* self) {
  // A frame can post here too; only the start page on view ends the watch, and a frame that
  // says so early only delays a reload.
  if (!is_start_address(self->committed_uri_, self->spec_.start_url))
    return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value))
    return;
  GCharPtr text(jsc_value_to_string(value));
  if (self->state_ == State::kStartStarting && g_strcmp0(text.get(), "started") == 0)
    self->enter(State::kStartUp);
}

gboolean PageSupervisor::on_not_started(gpointer data) {
  auto* self = static_cast<PageSupervisor*>(data);
  self->not_started_.reset();
  webkit_web_view_stop_loading(self->view_.get());
  // Whatever of the page is in the cache may be what broke it.
  self->retry_bypasses_cache_ = true;
  self->show_failure(self->spec_.pages.gateway_error("отдал страницу, которая не запустилась"));
  return G_SOURCE_REMOVE;
}

void PageSupervisor::on_web_process_terminated(WebKitWebView*,
                                               WebKitWebProcessTerminationReason reason,
                                               PageSupervisor* self) {
  // Ended on purpose by the program, which loads the page again itself.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
    return;
  // A new process asks the registry afresh.
  self->told_ = self->latest_;
  // Whatever was pending will never start.
  self->own_loads_pending_ = 0;
  const std::string own_page = std::exchange(self->shown_, std::string());
  if (self->crash_reloads_.try_take(ReloadBudget::Clock::now())) {
    if (self->state_ == State::kOwnPage && !own_page.empty())
      self->show_own_page(own_page);  // the probe, if it ran, goes on
    else
      self->load_start();
    return;
  }
  self->probe_.stop();
  self->show_own_page(self->spec_.pages.web_process_crashed());
}

PageSupervisor::State PageSupervisor::state_of_page_on_view() const {
  if (!shown_.empty())
    return State::kOwnPage;
  if (committed_uri_.empty())
    return State::kIdle;
  return is_start_address(committed_uri_, spec_.start_url) ? State::kStartUp : State::kOtherPage;
}

// -- policy decisions --------------------------------------------------------------------------

gboolean PageSupervisor::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, PageSupervisor* self) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // A link with target "_blank" neither opens a window nor navigates the current page.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return self->decide_main_frame_answer(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      // Whether the top frame or a frame navigates cannot be told here; its answer tells.
      return FALSE;
  }
  return FALSE;
}

bool PageSupervisor::decide_main_frame_answer(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision))
    return false;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const gchar* uri = webkit_uri_response_get_uri(response);
  // The window's top document stays the program's: a frame's script, a link to "_top", a
  // redirect or a dropped file cannot put another origin there. The page on view stays.
  if (!uri || !may_show(uri)) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  if (state_ != State::kStartLoading)
    return false;
  const guint status = webkit_uri_response_get_status_code(response);
  if (!is_error_status(status))
    return false;
  // Refused before it shows: the load fails, and the failure shows our page instead.
  error_status_ = status;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

bool PageSupervisor::may_show(const std::string& uri) const {
  if (is_start_origin(uri, spec_.start_url))
    return true;
  return std::any_of(spec_.own_origins.begin(), spec_.own_origins.end(),
                     [&uri](const std::string& own) { return is_start_origin(uri, own); });
}

void PageSupervisor::replace_with_start(const std::string& uri) {
  committed_uri_ = uri;
  shown_.clear();
  probe_.stop();
  enter(State::kIdle);
  load_start();
}

GtkWidget* PageSupervisor::on_create(WebKitWebView*, WebKitNavigationAction*, PageSupervisor*) {
  // window.open() gets null and nothing opens.
  return nullptr;
}

gboolean PageSupervisor::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                               PageSupervisor*) {
  // Nothing the program shows needs the camera, microphone, location, notifications or the
  // clipboard, so every request for a permission is refused, whatever kind it is.
  webkit_permission_request_deny(request);
  return TRUE;
}

// -- loads -------------------------------------------------------------------------------------

void PageSupervisor::start() {
  load_start();
}

void PageSupervisor::reload(bool bypass_cache) {
  // Own pages have the start address too; another address on view is never reloaded.
  const bool start_page_on_view = is_start_address(uri_of(view_.get()), spec_.start_url) &&
                                  state_ != State::kOwnPage && state_ != State::kIdle;
  if (!start_page_on_view) {
    retry(bypass_cache);
    return;
  }
  if (bypass_cache)
    webkit_web_view_reload_bypass_cache(view_.get());
  else
    webkit_web_view_reload(view_.get());
}

void PageSupervisor::show_failure(const std::string& html) {
  if (html != shown_)
    show_own_page(html);
  else
    enter(State::kOwnPage);
  probe_.start();
}

void PageSupervisor::show_own_page(const std::string& html) {
  ++own_loads_pending_;
  shown_ = html;
  // The start address as base: the page's button and a reload go back to the gateway.
  webkit_web_view_load_alternate_html(view_.get(), html.c_str(), spec_.start_url.c_str(),
                                      spec_.start_url.c_str());
}

void PageSupervisor::retry(bool bypass_cache) {
  probe_.stop();
  retry_bypasses_cache_ = false;
  // The own page gives way: a restart that waited for that happens now, before the load, so
  // the start page comes up in a process that asked the registry afresh.
  if (restart_pending_) {
    restart_pending_ = false;
    if (listener_restarts_.try_take(ReloadBudget::Clock::now())) {
      end_web_process();
    }
  }
  if (!bypass_cache) {
    load_start();
    return;
  }
  WebKitWebsiteDataManager* data =
      webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view_.get()));
  if (cache_clearing_)
    g_cancellable_cancel(cache_clearing_.get());
  cache_clearing_ = GRef<GCancellable>::adopt(g_cancellable_new());
  webkit_website_data_manager_clear(
      data,
      static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE |
                                          WEBKIT_WEBSITE_DATA_DISK_CACHE),
      0, cache_clearing_.get(), &PageSupervisor::on_cache_cleared, this);
}

void PageSupervisor::on_cache_cleared(GObject* manager, GAsyncResult* result, gpointer data) {
  GErrorSlot error;
  webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result,
                                           error.out());
  // A cancelled clearing belongs to a supervisor that went, or to a newer retry.
  if (g_error_matches(error.take().get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return;
  auto* self = static_cast<PageSupervisor*>(data);
  self->cache_clearing_.reset();
  self->load_start();
}

void PageSupervisor::load_start() {
  webkit_web_view_load_uri(view_.get(), spec_.start_url.c_str());
}

// -- assistive technology listening later ------------------------------------------------------

void PageSupervisor::listeners_now(const std::set<std::string>& events, bool fresh) {
  latest_ = events;
  if (!listeners_known_ || fresh) {
    listeners_known_ = true;
    // Switched on just now: the web process started with accessibility off, so it listens to
    // nothing.
    if (!fresh) {
      told_ = events;
      return;
    }
    told_.clear();
  }
  if (std::includes(told_.begin(), told_.end(), events.begin(), events.end()))
    return;
  settle_ = attach_timer(g_timeout_source_new(kListenersSettleMs),
                         &PageSupervisor::on_listeners_settled, this);
}

gboolean PageSupervisor::on_listeners_settled(gpointer data) {
  auto* self = static_cast<PageSupervisor*>(data);
  self->settle_.reset();
  self->restart_web_process();
  return G_SOURCE_REMOVE;
}

void PageSupervisor::restart_web_process() {
  // An own page is not ended: the start page's next load restarts the process first.
  if (state_ == State::kOwnPage || state_ == State::kIdle) {
    restart_pending_ = true;
    return;
  }
  if (!listener_restarts_.try_take(ReloadBudget::Clock::now()))
    return;
  // The page that showed shows again: the start page on its own address, another page of its
  // origin on its own.
  const std::string again = state_ == State::kOtherPage && !committed_uri_.empty()
                                ? committed_uri_
                                : start_url_with(spec_.reader_restart_fragment);
  end_web_process();
  webkit_web_view_load_uri(view_.get(), again.c_str());
}

std::string PageSupervisor::start_url_with(const std::string& fragment) const {
  if (fragment.empty())
    return spec_.start_url;
  const std::string base = spec_.start_url.substr(0, spec_.start_url.find('#'));
  return base + "#" + fragment;
}

void PageSupervisor::end_web_process() {
  ++restarts_;
  told_ = latest_;
  // Our own page goes with the process: a load that fails next must show it again.
  shown_.clear();
  webkit_web_view_terminate_web_process(view_.get());
}

}  // namespace zelvora
