// Where the page's frame has gone, and the way back. A link the user follows in the agent's page
// may take the frame to another site; the window then goes back in the frame, and back to the
// agent's page in one step. The agent's page is what the frame showed first in the current
// top document.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

class FrameHistory {
 public:
  // `reload` loads the window's page again: the way back to the agent when its entry in the
  // history is gone.
  FrameHistory(WebKitWebView* view, std::function<void()> reload);
  FrameHistory(const FrameHistory&) = delete;
  FrameHistory& operator=(const FrameHistory&) = delete;

  // A frame of the top document shows `uri` (page_watch.h).
  void frame_shown(const std::string& uri);

  bool can_go_back() const;
  void go_back();
  void go_forward();
  // True while the frame shows another site than the agent's.
  bool away_from_agent() const { return away_; }
  void return_to_agent();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, FrameHistory* self);
  bool in_back_list(WebKitBackForwardListItem* item) const;

  GRef<WebKitWebView> view_;
  std::function<void()> reload_;
  std::string agent_uri_;  // what the frame showed first
  bool away_ = false;
  // The history entry the frame left the agent's page from.
  GRef<WebKitBackForwardListItem> agent_entry_;
  SignalConnection load_changed_;
};

}  // namespace zelvora
