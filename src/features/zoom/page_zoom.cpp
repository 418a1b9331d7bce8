#include "features/zoom/page_zoom.h"

#include <cmath>
#include <utility>

#include "rules/zoom_level.h"

namespace zelvora {
namespace {

double read_level(const std::optional<std::string>& state_file) {
  if (!state_file)
    return kDefaultZoom;
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(state_file->c_str(), &contents, &length, nullptr))
    return kDefaultZoom;
  GCharPtr owned(contents);
  return parse_zoom_level(std::string_view(contents, length));
}

// Written to a new file that then replaces the old one, so a crash never leaves half a number.
// A folder that cannot keep it has been reported at start-up already.
void write_level(const std::optional<std::string>& state_file, double level) {
  if (!state_file)
    return;
  gchar text[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(text, sizeof text, "%.2f", level);
  g_file_set_contents(state_file->c_str(), text, -1, nullptr);
}

}  // namespace

PageZoom::PageZoom(WebKitWebView* view, std::optional<std::string> state_file)
    : view_(GRef<WebKitWebView>::ref(view)),
      state_file_(std::move(state_file)),
      scroll_(view, "scroll-event", &PageZoom::on_scroll, this) {
  webkit_web_view_set_zoom_level(view, read_level(state_file_));
}

void PageZoom::zoom_in() {
  set_level(zoom_in_step(webkit_web_view_get_zoom_level(view_.get())));
}

void PageZoom::zoom_out() {
  set_level(zoom_out_step(webkit_web_view_get_zoom_level(view_.get())));
}

void PageZoom::reset() {
  set_level(kDefaultZoom);
}

void PageZoom::set_level(double level) {
  if (std::abs(level - webkit_web_view_get_zoom_level(view_.get())) >= 1e-6) {
    webkit_web_view_set_zoom_level(view_.get(), level);
    write_level(state_file_, level);
  }
  if (shown_)
    shown_(level);
}

// Ctrl and the wheel zoom instead of scrolling; the page never sees that wheel.
gboolean PageZoom::on_scroll(GtkWidget*, GdkEventScroll* event, PageZoom* self) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK)
    return FALSE;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      self->zoom_in();
      break;
    case GDK_SCROLL_DOWN:
      self->zoom_out();
      break;
    case GDK_SCROLL_SMOOTH:
      // A touchpad reports small travels: one step for each whole notch's worth.
      self->smooth_scroll_ += event->delta_y;
      while (self->smooth_scroll_ <= -1) {
        self->smooth_scroll_ += 1;
        self->zoom_in();
      }
      while (self->smooth_scroll_ >= 1) {
        self->smooth_scroll_ -= 1;
        self->zoom_out();
      }
      break;
    default:
      break;
  }
  return TRUE;
}

std::shared_ptr<PageZoom> attach_page_zoom(WebKitWebView* view,
                                           const std::optional<std::string>& data_dir) {
  std::optional<std::string> state_file;
  if (data_dir) {
    GCharPtr path(g_build_filename(data_dir->c_str(), kZoomStateFileName, nullptr));
    state_file = path.get();
  }
  return std::make_shared<PageZoom>(view, std::move(state_file));
}

}  // namespace zelvora
