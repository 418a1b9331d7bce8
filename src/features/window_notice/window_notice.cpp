/*
 * Shows one notice at a time over the window, with a text label, a row of action buttons and a
 * close button. The widgets are made on the first call to show() and reused for every later
 * notice. Each show() replaces the buttons and the stored actions, sets the text, reveals the
 * notice and starts a timer. The timer, the close button and every action button all end in
 * hide(). Each action button finds its action again through an index stored on the button.
 */
#include "features/window_notice/window_notice.h"

#include <utility>

namespace zelvora {
namespace {

// Key under which each action button keeps its index into actions_, read back by on_action.
constexpr const char* kActionIndex = "zelvora-notice-action";

void clear_container(GtkWidget* container) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* child = children; child; child = child->next)
    gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(children);
}

}  // namespace

WindowNotice::WindowNotice(Window& window) : window_(window) {}

void WindowNotice::build() {
  label_ = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label_), 60);
  // A screen reader says a notification's text without moving away from where the user is.
  atk_object_set_role(gtk_widget_get_accessible(label_), ATK_ROLE_NOTIFICATION);
  buttons_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(close, "Закрыть");
  atk_object_set_name(gtk_widget_get_accessible(close), "Закрыть");

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_style_context_add_class(gtk_widget_get_style_context(row), "app-notification");
  gtk_box_pack_start(GTK_BOX(row), label_, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), buttons_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), close, FALSE, FALSE, 0);

  revealer_ = gtk_revealer_new();
  gtk_widget_set_halign(revealer_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(revealer_, GTK_ALIGN_START);
  gtk_container_add(GTK_CONTAINER(revealer_), row);
  // The widgets belong to the window, which outlives this.
  g_signal_connect(close, "clicked", as_callback(&WindowNotice::on_close), this);
  window_.add_overlay(revealer_);
  gtk_widget_show_all(revealer_);
}

void WindowNotice::show(const std::string& text, std::vector<NoticeAction> actions, guint ms) {
  // Widgets are made on first use only; later notices reuse the same label, box and revealer.
  if (!revealer_)
    build();
  // The old buttons go before actions_ is replaced, so no button's index points past the new list:
  // after a notice with two actions, a new one with one would leave an old button holding index 1.
  clear_container(buttons_);
  actions_ = std::move(actions);
  for (size_t i = 0; i < actions_.size(); ++i) {
    GtkWidget* button = gtk_button_new_with_label(actions_[i].label.c_str());
    g_object_set_data(G_OBJECT(button), kActionIndex, GSIZE_TO_POINTER(i));
    g_signal_connect(button, "clicked", as_callback(&WindowNotice::on_action), this);
    gtk_box_pack_start(GTK_BOX(buttons_), button, FALSE, FALSE, 0);
    gtk_widget_show(button);
  }
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), TRUE);
  atk_object_notify_state_change(gtk_widget_get_accessible(label_), ATK_STATE_SHOWING, TRUE);
  // The delay counts from this call, so a notice that replaces another gets its full `ms`.
  timeout_ = attach_timer(g_timeout_source_new(ms), &WindowNotice::on_timeout, this);
}

void WindowNotice::hide() {
  timeout_.reset();
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), FALSE);
}

gboolean WindowNotice::on_timeout(gpointer data) {
  auto* self = static_cast<WindowNotice*>(data);
  self->hide();
  return G_SOURCE_REMOVE;
}

void WindowNotice::on_close(GtkButton*, WindowNotice* self) {
  self->hide();
}

void WindowNotice::on_action(GtkButton* button, WindowNotice* self) {
  // at() checks the index against the current actions_ rather than trusting the stored number.
  const size_t index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(button), kActionIndex));
  // The action may show another notice, which replaces these buttons: it runs from a copy.
  std::function<void()> run = self->actions_.at(index).run;
  // Hiding comes before running, so a notice that the action shows is revealed after this hide and
  // stays on view.
  self->hide();
  if (run)
    run();
}

}  // namespace zelvora
