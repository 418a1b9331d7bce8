#include "shell/screen_fit.h"

#include <algorithm>

namespace zelvora {
namespace {

// Where a window that has not shown yet will most likely open.
GdkMonitor* first_monitor(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

GdkRectangle work_area_of(GdkMonitor* monitor) {
  GdkRectangle area{};
  if (monitor)
    gdk_monitor_get_workarea(monitor, &area);
  return area;
}

}  // namespace

ScreenFit::ScreenFit(GtkWindow* window, Size preferred, Size minimum)
    : window_(window),
      preferred_(preferred),
      minimum_(minimum),
      map_(window, "map-event", &ScreenFit::on_map, this) {
  apply(first_monitor(window), Size{});
}

void ScreenFit::apply(GdkMonitor* monitor, Size frame) {
  const GdkRectangle area = work_area_of(monitor);
  const WindowFit fit = fit_to_work_area(preferred_, minimum_, {area.width, area.height}, frame);
  GdkGeometry geometry{};
  geometry.min_width = fit.min_inner.width;
  geometry.min_height = fit.min_inner.height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window_, fit.inner.width, fit.inner.height);
}

// Once shown, the frame and the screen are known: a window that reaches past the work area is
// made smaller and moved into it.
void ScreenFit::fit_shown_window() {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window)
    return;
  GdkMonitor* monitor =
      gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gdk_window, &outer);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  const Size frame{outer.width - width, outer.height - height};
  apply(monitor, frame);
  const GdkRectangle area = work_area_of(monitor);
  if (area.width <= 0 || area.height <= 0)
    return;
  int fitted_width = 0;
  int fitted_height = 0;
  gtk_window_get_default_size(window_, &fitted_width, &fitted_height);
  if (fitted_width < width || fitted_height < height)
    gtk_window_resize(window_, std::min(width, fitted_width), std::min(height, fitted_height));
  const int right = area.x + area.width - std::min(width, fitted_width) - frame.width;
  const int bottom = area.y + area.height - std::min(height, fitted_height) - frame.height;
  const int x = std::max(area.x, std::min(outer.x, right));
  const int y = std::max(area.y, std::min(outer.y, bottom));
  if (x != outer.x || y != outer.y)
    gtk_window_move(window_, x, y);
}

gboolean ScreenFit::on_map(GtkWidget*, GdkEvent*, ScreenFit* self) {
  self->map_.disconnect();
  self->mapped_at_ = g_get_monotonic_time();
  self->configure_ =
      SignalConnection(self->window_, "configure-event", &ScreenFit::on_configure, self);
  self->fit_shown_window();
  return FALSE;
}

// The window manager may finish the frame only after the window shows: its first moves and sizes
// are checked too, never the user's later ones.
gboolean ScreenFit::on_configure(GtkWidget*, GdkEvent*, ScreenFit* self) {
  if (g_get_monotonic_time() - self->mapped_at_ > kSettleMicroseconds) {
    self->configure_.disconnect();
    return FALSE;
  }
  self->fit_shown_window();
  return FALSE;
}

}  // namespace zelvora
