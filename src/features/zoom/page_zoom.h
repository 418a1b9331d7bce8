// The page's zoom, by key or by Ctrl and the wheel, kept across restarts in a small state file in
// the web data folder. The engine zooms the whole page, frames included. Each step, taken or
// not at the ends, is told to whoever shows the level.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

inline constexpr const char* kZoomStateFileName = "zoom-level";

class PageZoom {
 public:
  // Without a state file the level lasts only while the program runs.
  PageZoom(WebKitWebView* view, std::optional<std::string> state_file);
  PageZoom(const PageZoom&) = delete;
  PageZoom& operator=(const PageZoom&) = delete;

  void zoom_in();
  void zoom_out();
  void reset();
  // Told the level after each of the user's zoom steps.
  void on_level_shown(std::function<void(double level)> shown) { shown_ = std::move(shown); }

 private:
  static gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, PageZoom* self);
  void set_level(double level);

  GRef<WebKitWebView> view_;
  std::optional<std::string> state_file_;
  std::function<void(double level)> shown_;
  double smooth_scroll_ = 0;  // wheel travel not yet turned into a step
  SignalConnection scroll_;
};

// The view gets the stored level at once; `data_dir` unset keeps nothing.
std::shared_ptr<PageZoom> attach_page_zoom(WebKitWebView* view,
                                           const std::optional<std::string>& data_dir);

}  // namespace zelvora
