/*
 * Follows whether the page's frame has left the site of the first web address it showed since the
 * last committed top document. frame_shown feeds it with frame addresses. On the first move away,
 * it keeps the history entry just before the frame's new document. return_to_agent goes straight
 * back to that entry, or calls reload_ once the entry is no longer behind the current one.
 * on_load_changed clears everything whenever a new top document commits.
 */
#include "features/links/frame_history.h"

#include <utility>

#include "shell/load_recovery_policy.h"

namespace zelvora {
namespace {

bool is_web_address(const std::string& uri) {
  return g_str_has_prefix(uri.c_str(), "http://") || g_str_has_prefix(uri.c_str(), "https://");
}

}  // namespace

FrameHistory::FrameHistory(WebKitWebView* view, std::function<void()> reload)
    : view_(GRef<WebKitWebView>::ref(view)),
      reload_(std::move(reload)),
      load_changed_(view, "load-changed", &FrameHistory::on_load_changed, this) {}

void FrameHistory::frame_shown(const std::string& uri) {
  if (!is_web_address(uri))
    return;
  // The first web address after a reset becomes agent_uri_. Any later address that is_start_origin
  // accepts against it counts as being back, which drops the saved entry so the next move away
  // records a fresh one.
  if (agent_uri_.empty() || is_start_origin(uri, agent_uri_)) {
    if (agent_uri_.empty())
      agent_uri_ = uri;
    away_ = false;
    agent_entry_.reset();
    return;
  }
  // Only the first address away records an entry. Further pages on the other site keep the one the
  // agent's page was left from.
  if (away_)
    return;
  away_ = true;
  // The frame's document starts after its entry was added: the one before is the agent's.
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view_.get());
  agent_entry_ =
      GRef<WebKitBackForwardListItem>::ref(webkit_back_forward_list_get_nth_item(list, -1));
}

bool FrameHistory::can_go_back() const {
  return webkit_web_view_can_go_back(view_.get());
}

void FrameHistory::go_back() {
  if (can_go_back())
    webkit_web_view_go_back(view_.get());
}

void FrameHistory::go_forward() {
  if (webkit_web_view_can_go_forward(view_.get()))
    webkit_web_view_go_forward(view_.get());
}

bool FrameHistory::in_back_list(WebKitBackForwardListItem* item) const {
  GList* back =
      webkit_back_forward_list_get_back_list(webkit_web_view_get_back_forward_list(view_.get()));
  // The list's items belong to the history; only the GList cells are freed here.
  const bool found = g_list_find(back, item) != nullptr;
  g_list_free(back);
  return found;
}

void FrameHistory::return_to_agent() {
  // The saved entry is used only while it still lies behind the current one. Otherwise the page is
  // loaded again through reload_, which may be empty and then does nothing.
  if (agent_entry_ && in_back_list(agent_entry_.get())) {
    webkit_web_view_go_to_back_forward_list_item(view_.get(), agent_entry_.get());
    return;
  }
  if (reload_)
    reload_();
}

// A new top document starts its frame afresh.
void FrameHistory::on_load_changed(WebKitWebView*, WebKitLoadEvent event, FrameHistory* self) {
  // Only a commit resets, so the next frame address reported becomes the agent's page.
  if (event != WEBKIT_LOAD_COMMITTED)
    return;
  self->agent_uri_.clear();
  self->away_ = false;
  self->agent_entry_.reset();
}

}  // namespace zelvora
