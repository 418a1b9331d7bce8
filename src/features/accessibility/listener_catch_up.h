// Brings a sandboxed page's accessibility up to date when assistive technology starts listening
// after the page's web process did.
//
// A web process emits only the events that someone listens to. It asks the accessibility registry
// for the listeners when it starts and then follows the registry's notices of new ones; inside
// WebKit's sandbox those notices do not pass its D-Bus proxy (see the README, "Web sandbox"), so a
// screen reader switched on later would hear nothing from the page. Here the program, outside the
// sandbox, hears them instead and starts the page's web process again on the same page; the
// session lives in the web data folder, so the same signed-in page comes back.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "features/accessibility/listener_watch.h"

namespace zelvora {

class ListenerCatchUp {
 public:
  explicit ListenerCatchUp(WebKitWebView* view);
  ListenerCatchUp(const ListenerCatchUp&) = delete;
  ListenerCatchUp& operator=(const ListenerCatchUp&) = delete;

 private:
  static gboolean on_settled(gpointer self);

  void listener_arrived();

  GRef<WebKitWebView> view_;
  // A reader registers many listeners at once: one restart once they have settled.
  OwnedSource settle_;
  ListenerWatch watch_;
};

// Follows listeners for the view's life while its web content is sandboxed; null otherwise, since
// an unsandboxed web process hears the registry itself.
std::shared_ptr<ListenerCatchUp> attach_listener_catch_up(WebKitWebView* view);

}  // namespace zelvora
