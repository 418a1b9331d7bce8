// What the window's documents show, as far as the window's own tools need it: which address the
// page's frame is on, and what the user last selected. A small script in a world of its own runs
// in every document and tells the program; a page's scripts cannot see it or speak for it.
//
// The same script gives the engine's spelling items their word: a right click on a word in a
// field with nothing selected selects that word, as a right click on a misspelled word does in
// other browsers, so that "add to dictionary" and "ignore" have it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

class PageWatch {
 public:
  // Told each address a frame of the top document shows, when its document starts or comes
  // back from the page cache.
  using FrameShown = std::function<void(const std::string& uri)>;

  explicit PageWatch(WebKitWebView* view);
  ~PageWatch();
  PageWatch(const PageWatch&) = delete;
  PageWatch& operator=(const PageWatch&) = delete;

  void on_frame_shown(FrameShown frame_shown) { frame_shown_ = std::move(frame_shown); }
  // The text the user selected last in any document of the page, trimmed and cut short; empty
  // once that selection is gone.
  const std::string& selected_text() const { return selected_text_; }

 private:
  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                         PageWatch* self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, PageWatch* self);

  GRef<WebKitUserContentManager> content_;
  FrameShown frame_shown_;
  std::string selected_text_;
  SignalConnection message_;
  SignalConnection load_changed_;
};

std::shared_ptr<PageWatch> attach_page_watch(WebKitWebView* view);

}  // namespace zelvora
