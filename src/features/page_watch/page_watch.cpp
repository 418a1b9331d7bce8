/*
 * Adds kScript to every frame at document start in the kWorld script world and registers kHandler
 * in that same world. Only that script's posts reach on_message. Each message is one string with a
 * kind prefix. Selection text is stored, and frame addresses are forwarded to frame_shown_. The
 * script reports only frames whose parent is the top window, again on a page-cache return. It
 * sends selections 30 ms after a change, trimmed, with whitespace collapsed and cut to 200
 * characters, and only when they differ from the last one sent. A committed top load clears the
 * stored selection.
 */
#include "features/page_watch/page_watch.h"

#include <string_view>

namespace zelvora {
namespace {

constexpr const char* kWorld = "zelvora-page-watch";
// Must match the name the script looks up under window.webkit.messageHandlers; without a match the
// script returns at once and posts nothing.
constexpr const char* kHandler = "zelvoraPageWatch";
constexpr std::string_view kFramePrefix = "frame ";
constexpr std::string_view kSelectionPrefix = "selection ";

// Runs at the start of every document, in its own world. Messages are "frame <address>" and
// "selection <text>".
constexpr const char* kScript = R"js('use strict';
(() => {
  const handler = window.webkit && window.webkit.messageHandlers.zelvoraPageWatch;
  if (!handler) return;
  const post = (kind, text) => handler.postMessage(kind + ' ' + text);

  if (window !== window.top && window.parent === window.top) {
    post('frame', location.href);
    addEventListener('pageshow', (event) => { if (event.persisted) post('frame', location.href); });
  }

  const field = (element) => element && (element.isContentEditable ||
      element instanceof HTMLTextAreaElement ||
      (element instanceof HTMLInputElement && /^(text|search|email|url|)$/.test(element.type)));
  const selected = () => {
    const element = document.activeElement;
    if (element instanceof HTMLTextAreaElement || element instanceof HTMLInputElement) {
      try {
        return element.value.slice(element.selectionStart, element.selectionEnd);
      } catch (error) {
        return '';
      }
    }
    return String(getSelection());
  };
  let told = '';
  let timer = 0;
  const tell = () => {
    timer = 0;
    const text = selected().trim().replace(/\s+/g, ' ').slice(0, 200);
    if (text !== told) { told = text; post('selection', text); }
  };
  document.addEventListener('selectionchange', () => { if (!timer) timer = setTimeout(tell, 30); });

  // The word under a right click in a field, for the spelling items.
  addEventListener('contextmenu', (event) => {
    if (!field(event.target)) return;
    const selection = getSelection();
    if (!selection.isCollapsed && selected()) return;
    selection.modify('move', 'forward', 'word');
    selection.modify('extend', 'backward', 'word');
    tell();
  }, true);
})();
)js";

std::string message_text(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // A non-string message becomes empty, matches neither prefix and is dropped.
  if (!jsc_value_is_string(value))
    return "";
  GCharPtr text(jsc_value_to_string(value));
  return text ? text.get() : "";
}

}  // namespace

PageWatch::PageWatch(WebKitWebView* view)
    : content_(GRef<WebKitUserContentManager>::ref(webkit_web_view_get_user_content_manager(view))),
      message_(content_.get(), (std::string("script-message-received::") + kHandler).c_str(),
               &PageWatch::on_message, this),
      load_changed_(view, "load-changed", &PageWatch::on_load_changed, this) {
  // Registered before the script is added, so the script finds its handler as documents start.
  webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), kHandler,
                                                                       kWorld);
  // The manager keeps its own reference once the script is added; this one is released at the end
  // of the constructor.
  GPtr<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new_for_world(
      kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(content_.get(), script.get());
}

PageWatch::~PageWatch() {
  // The signal is cut first so that no message reaches on_message while the handler is being
  // removed.
  message_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(), kHandler,
                                                                         kWorld);
}

void PageWatch::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                           PageWatch* self) {
  const std::string message = message_text(result);
  std::string_view text(message);
  // "selection " with nothing after it stores an empty string, which is how a cleared selection
  // arrives. A message with neither prefix is ignored.
  if (text.substr(0, kSelectionPrefix.size()) == kSelectionPrefix) {
    self->selected_text_ = std::string(text.substr(kSelectionPrefix.size()));
  } else if (text.substr(0, kFramePrefix.size()) == kFramePrefix) {
    if (self->frame_shown_)
      self->frame_shown_(std::string(text.substr(kFramePrefix.size())));
  }
}

// A new top document has nothing selected yet.
void PageWatch::on_load_changed(WebKitWebView*, WebKitLoadEvent event, PageWatch* self) {
  if (event == WEBKIT_LOAD_COMMITTED)
    self->selected_text_.clear();
}

std::shared_ptr<PageWatch> attach_page_watch(WebKitWebView* view) {
  return std::make_shared<PageWatch>(view);
}

}  // namespace zelvora
