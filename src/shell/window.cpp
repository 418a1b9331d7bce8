/*
 * Wraps a GTK window and its web view for Application. Close requests and destruction are
 * forwarded as WindowEvents. Once the widget is destroyed, every action method returns false
 * instead of touching it.
 */
#include "shell/window.h"

#include "shell/application.h"

namespace zelvora {

Window::Window(Application& app, std::string label, GtkWindow* window, WebKitWebView* web_view)
    : app_(app),
      label_(std::move(label)),
      window_(GRef<GtkWindow>::ref(window)),
      web_view_(GRef<WebKitWebView>::ref(web_view)),
      delete_handler_(window, "delete-event", on_delete, this),
      destroy_handler_(window, "destroy", on_destroy, this) {}

// The handlers are disconnected first, so destroying the widget here does not run on_destroy and
// call forget_window on a Window that is already being deleted.
Window::~Window() {
  delete_handler_.disconnect();
  destroy_handler_.disconnect();
  if (!destroyed_)
    gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

bool Window::alive() const {
  return !destroyed_;
}

// The window holds an overlay, which holds the box of the bars and the view.
void Window::add_bar(GtkWidget* bar) {
  // This relies on the layout: the overlay is the window's only child, and a box is the overlay's
  // only child.
  GtkWidget* overlay = gtk_bin_get_child(GTK_BIN(window_.get()));
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(overlay));
  gtk_box_pack_start(GTK_BOX(content), bar, FALSE, FALSE, 0);
}

void Window::add_overlay(GtkWidget* widget) {
  GtkWidget* overlay = gtk_bin_get_child(GTK_BIN(window_.get()));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), widget);
}

void Window::fit_to_screen(Size preferred, Size minimum) {
  // Replacing an earlier ScreenFit drops that one's signal connections.
  screen_fit_ = std::make_unique<ScreenFit>(window_.get(), preferred, minimum);
}

bool Window::show() {
  if (!alive())
    return false;
  gtk_widget_show(GTK_WIDGET(window_.get()));
  return true;
}

bool Window::hide() {
  if (!alive())
    return false;
  gtk_widget_hide(GTK_WIDGET(window_.get()));
  return true;
}

bool Window::unminimize() {
  if (!alive())
    return false;
  gtk_window_deiconify(window_.get());
  return true;
}

bool Window::focus() {
  if (!alive())
    return false;
  gtk_window_present(window_.get());
  return true;
}

gboolean Window::on_delete(GtkWidget*, GdkEvent*, Window* self) {
  WindowEvent event(WindowEvent::Kind::kCloseRequested);
  self->app_.dispatch_window_event(*self, event);
  // Returning TRUE stops GTK's default handling, which would destroy the window.
  return event.close_prevented();
}

void Window::on_destroy(GtkWidget*, Window* self) {
  // The flag is set before dispatch, so handlers already see the window as not alive. Nothing may
  // touch `self` after forget_window.
  self->destroyed_ = true;
  WindowEvent event(WindowEvent::Kind::kDestroyed);
  self->app_.dispatch_window_event(*self, event);
  self->app_.forget_window(*self);  // deletes self
}

}  // namespace zelvora
