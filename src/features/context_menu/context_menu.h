// The web view's context menu, cut to what works in an app window and labelled in Russian. The
// engine's own items stay where they work, relabelled, as usable as the engine made them (cut
// and copy only with something selected, paste only with something to paste): spelling, editing,
// copying links and images, saving them. A field adds undo and redo; a link, opening it in the
// desktop's browser; the page itself, going back, back to the agent, find and reload.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

struct ContextMenuActions {
  std::function<void()> find;
  std::function<void()> reload;
  std::function<bool()> can_go_back;
  std::function<void()> go_back;
  std::function<bool()> away_from_agent;
  std::function<void()> return_to_agent;
  std::function<bool(const std::string& uri)> may_open_in_browser;
  std::function<void(const std::string& uri)> open_in_browser;
};

class ContextMenu {
 public:
  ContextMenu(WebKitWebView* view, ContextMenuActions actions);
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;

 private:
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, ContextMenu* self);
  static void on_find(GSimpleAction* action, GVariant* parameter, ContextMenu* self);
  static void on_reload(GSimpleAction* action, GVariant* parameter, ContextMenu* self);
  static void on_back(GSimpleAction* action, GVariant* parameter, ContextMenu* self);
  static void on_return_to_agent(GSimpleAction* action, GVariant* parameter, ContextMenu* self);
  static void on_open_in_browser(GSimpleAction* action, GVariant* parameter, ContextMenu* self);
  static void on_edit(GSimpleAction* action, GVariant* parameter, ContextMenu* self);
  void add_link_items(WebKitContextMenu* menu, WebKitHitTestResult* hit);
  void add_page_items(WebKitContextMenu* menu, WebKitHitTestResult* hit);
  void add_history_items(WebKitContextMenu* menu, WebKitHitTestResult* hit);

  GRef<WebKitWebView> view_;
  ContextMenuActions actions_;
  SignalConnection context_menu_;
};

std::shared_ptr<ContextMenu> attach_context_menu(WebKitWebView* view, ContextMenuActions actions);

}  // namespace zelvora
