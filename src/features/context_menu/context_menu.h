// The web view's context menu, cut to what works in an app window and labelled in Russian:
// editing, spelling, copying links and images, saving them; no new windows or frames, no
// navigation. "Найти…" and "Обновить" join it on the page itself.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "base/signal_connection.h"

namespace zelvora {

struct ContextMenuActions {
  std::function<void()> find;
  std::function<void()> reload;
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
  void add_own_items(WebKitContextMenu* menu, WebKitHitTestResult* hit);

  ContextMenuActions actions_;
  SignalConnection context_menu_;
};

std::shared_ptr<ContextMenu> attach_context_menu(WebKitWebView* view, ContextMenuActions actions);

}  // namespace zelvora
