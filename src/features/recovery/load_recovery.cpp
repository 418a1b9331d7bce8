#include "features/recovery/load_recovery.h"

#include <utility>

#include "features/recovery/load_recovery_policy.h"
#include "features/recovery/recovery_pages.h"

namespace zelvora {
namespace {

constexpr guint kGatewayRetrySeconds = 3;

}  // namespace

LoadRecovery::LoadRecovery(WebKitWebView* view, std::string start_url)
    : view_(GRef<WebKitWebView>::ref(view)),
      start_url_(std::move(start_url)),
      probe_(start_url_, kGatewayRetrySeconds, [this] { load_start(); }),
      load_failed_(view, "load-failed", &LoadRecovery::on_load_failed, this),
      load_changed_(view, "load-changed", &LoadRecovery::on_load_changed, this),
      terminated_(view, "web-process-terminated", &LoadRecovery::on_web_process_terminated, this) {}

gboolean LoadRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failed_uri,
                                      GError* error, LoadRecovery* self) {
  if (!failed_uri || !is_unreachable_start(failed_uri, self->start_url_, error))
    return FALSE;
  self->show_own_page(gateway_down_page(self->start_url_));
  self->probe_.start();
  return TRUE;
}

void LoadRecovery::on_load_changed(WebKitWebView*, WebKitLoadEvent event, LoadRecovery* self) {
  if (event != WEBKIT_LOAD_STARTED)
    return;
  if (self->own_loads_pending_ > 0) {
    --self->own_loads_pending_;
    return;
  }
  self->probe_.stop();
}

void LoadRecovery::on_web_process_terminated(WebKitWebView*,
                                             WebKitWebProcessTerminationReason reason,
                                             LoadRecovery* self) {
  // Ended on purpose by the program, which loads the page again itself: no crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
    return;
  // Our own pages are gone with the process too; whatever was pending will never start.
  self->own_loads_pending_ = 0;
  if (self->crash_reloads_.try_take(ReloadBudget::Clock::now())) {
    self->load_start();
    return;
  }
  self->probe_.stop();
  self->show_own_page(web_process_crashed_page(self->start_url_));
}

void LoadRecovery::show_own_page(const std::string& html) {
  ++own_loads_pending_;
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
