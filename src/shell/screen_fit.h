// Keeps a window within the work area of its screen at any scale: it opens at its preferred size
// where that fits, else as large as fits, and its minimum gives way only on a smaller screen.
// The window's frame is known only once it shows, so the size is checked again then.
#pragma once

#include <gtk/gtk.h>

#include "base/signal_connection.h"
#include "rules/window_fit.h"

namespace zelvora {

class ScreenFit {
 public:
  // Sets the window's first size and minimum; call before the window shows.
  ScreenFit(GtkWindow* window, Size preferred, Size minimum);
  ScreenFit(const ScreenFit&) = delete;
  ScreenFit& operator=(const ScreenFit&) = delete;

 private:
  // How long after it shows the window's frame is taken as still settling.
  static constexpr gint64 kSettleMicroseconds = 2 * G_USEC_PER_SEC;

  static gboolean on_map(GtkWidget* widget, GdkEvent* event, ScreenFit* self);
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, ScreenFit* self);
  void apply(GdkMonitor* monitor, Size frame);
  void fit_shown_window();

  GtkWindow* window_;  // owns this through the Window
  Size preferred_;
  Size minimum_;
  gint64 mapped_at_ = 0;
  SignalConnection map_;
  SignalConnection configure_;
};

}  // namespace zelvora
