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

Window::~Window() {
  delete_handler_.disconnect();
  destroy_handler_.disconnect();
  if (!destroyed_)
    gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

bool Window::alive() const {
  return !destroyed_;
}

void Window::add_bar(GtkWidget* bar) {
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window_.get()));
  gtk_box_pack_start(GTK_BOX(content), bar, FALSE, FALSE, 0);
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
  return event.close_prevented();
}

void Window::on_destroy(GtkWidget*, Window* self) {
  self->destroyed_ = true;
  WindowEvent event(WindowEvent::Kind::kDestroyed);
  self->app_.dispatch_window_event(*self, event);
  self->app_.forget_window(*self);  // deletes self
}

}  // namespace zelvora
