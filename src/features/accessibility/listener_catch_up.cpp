#include "features/accessibility/listener_catch_up.h"

namespace zelvora {
namespace {

constexpr guint kSettleMs = 1000;

}  // namespace

ListenerCatchUp::ListenerCatchUp(WebKitWebView* view)
    : view_(GRef<WebKitWebView>::ref(view)), watch_([this] { listener_arrived(); }) {}

void ListenerCatchUp::listener_arrived() {
  settle_ = attach_timer(g_timeout_source_new(kSettleMs), &ListenerCatchUp::on_settled, this);
}

gboolean ListenerCatchUp::on_settled(gpointer self) {
  WebKitWebView* view = static_cast<ListenerCatchUp*>(self)->view_.get();
  // The new process asks the registry afresh; the reload shows the page that was shown.
  webkit_web_view_terminate_web_process(view);
  webkit_web_view_reload(view);
  return G_SOURCE_REMOVE;
}

std::shared_ptr<ListenerCatchUp> attach_listener_catch_up(WebKitWebView* view) {
  if (!webkit_web_context_get_sandbox_enabled(webkit_web_view_get_context(view)))
    return nullptr;
  return std::make_shared<ListenerCatchUp>(view);
}

}  // namespace zelvora
