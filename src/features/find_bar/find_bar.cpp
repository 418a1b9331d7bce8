/*
 * Runs the page's find bar. The bar holds a search entry, previous and next buttons, a match
 * status label and a close button; it is built on its first opening and added to the window's
 * bars. Typing searches through the engine's find controller, and Enter, Shift+Enter and the
 * buttons step through the matches. The controller's found and failed signals feed position_,
 * which drives the status label. Every way of closing turns search mode off, and that notification
 * reaches close(). close() ends the search, removes the current-match style sheet and returns
 * focus to the widget remembered at opening.
 */
#include "features/find_bar/find_bar.h"

#include <string>
#include <utility>

namespace zelvora {
namespace {

// Case-insensitive, and wrapping from the last match back to the first.
constexpr guint kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// The most matches the engine is asked to count for one search.
constexpr guint kMaxMatches = 1000;

// The engine marks every match alike and selects the current one, in the pale colour of a
// selection without focus while the field has it: the selection takes the colour of a current
// match instead, in every frame, while the bar is open.
constexpr const char* kCurrentMatchStyle =
    "::selection { background-color: #ff9632 !important; color: #000 !important; }";

// A screen reader says the name; a sighted user sees the icon and, on hovering, the same text.
void name_widget(GtkWidget* widget, const char* name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name);
  gtk_widget_set_tooltip_text(widget, name);
}

// The button is named for both the screen reader and the tooltip.
GtkWidget* icon_button(const char* icon, const char* name) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  name_widget(button, name);
  return button;
}

}  // namespace

// Only the find controller and the style sheet are made here. The widgets wait for build() on the
// first open, so bar_, entry_ and status_ stay null until then.
FindBar::FindBar(Window& window, SelectedText selected_text)
    : window_(window),
      selected_text_(std::move(selected_text)),
      finder_(
          GRef<WebKitFindController>::ref(webkit_web_view_get_find_controller(window.web_view()))),
      current_match_style_(
          webkit_user_style_sheet_new(kCurrentMatchStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                      WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr)),
      found_(finder_.get(), "found-text", &FindBar::on_found, this),
      failed_(finder_.get(), "failed-to-find-text", &FindBar::on_failed, this) {}

FindBar::~FindBar() {
  // The bar may be destroyed while open, so the style sheet is taken back out of the view.
  mark_current_match(false);
}

void FindBar::build() {
  entry_ = gtk_search_entry_new();
  name_widget(entry_, "Найти на странице");
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 30);
  GtkWidget* previous = icon_button("go-up-symbolic", "Предыдущее совпадение");
  GtkWidget* next = icon_button("go-down-symbolic", "Следующее совпадение");
  status_ = gtk_label_new("");
  // A fixed minimum width, so the row does not resize as the status text changes.
  gtk_label_set_width_chars(GTK_LABEL(status_), 16);
  gtk_label_set_xalign(GTK_LABEL(status_), 0);
  GtkWidget* close = icon_button("window-close-symbolic", "Закрыть поиск");
  gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(row), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), status_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), close, FALSE, FALSE, 0);

  bar_ = gtk_search_bar_new();
  name_widget(bar_, "Поиск на странице");
  gtk_container_add(GTK_CONTAINER(bar_), row);
  // Lets the search bar handle the entry's keys, including Escape turning search mode off.
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_ENTRY(entry_));

  // The widgets belong to the window: these handlers go with them, and the window outlives this.
  g_signal_connect(entry_, "search-changed", as_callback(&FindBar::on_search_changed), this);
  g_signal_connect(entry_, "activate", as_callback(&FindBar::on_activate), this);
  g_signal_connect(entry_, "key-press-event", as_callback(&FindBar::on_entry_key), this);
  g_signal_connect(previous, "clicked", as_callback(&FindBar::on_previous), this);
  g_signal_connect(next, "clicked", as_callback(&FindBar::on_next), this);
  g_signal_connect(close, "clicked", as_callback(&FindBar::on_close), this);
  // Kept as a connection the bar owns, unlike the handlers above.
  mode_changed_ =
      SignalConnection(bar_, "notify::search-mode-enabled", &FindBar::on_mode_changed, this);
  window_.add_bar(bar_);
  gtk_widget_show_all(bar_);
}

bool FindBar::is_open() const {
  return bar_ && gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_));
}

void FindBar::open() {
  if (!bar_)
    build();
  const bool was_open = is_open();
  GtkWidget* focus = gtk_window_get_focus(window_.gtk_window());
  // When focus is already inside the bar, as on reopening, the widget remembered earlier is kept.
  if (!focus || !gtk_widget_is_ancestor(focus, bar_)) {
    focus_before_ = focus ? GRef<GtkWidget>::ref(focus) : GRef<GtkWidget>();
    // If the remembered widget is destroyed first, on_focus_gone drops it.
    focus_gone_ = focus ? SignalConnection(focus, "destroy", &FindBar::on_focus_gone, this)
                        : SignalConnection();
  }
  std::string text = selected_text_ ? selected_text_() : "";
  // The selection comes first. With none, a bar that was closed offers the last searched text,
  // while an open bar keeps what it holds.
  if (text.empty() && !was_open)
    text = last_text_;
  // Empty text leaves the entry as it is.
  const bool same_text = text.empty() || text == gtk_entry_get_text(GTK_ENTRY(entry_));
  if (!same_text)
    gtk_entry_set_text(GTK_ENTRY(entry_), text.c_str());  // searches once the entry says so
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
  mark_current_match(true);
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
  // Example: the bar was closed and the entry already holds the text to search, so setting it
  // would fire no search-changed and the search is started here. When the text did change, the
  // entry's signal has already searched.
  if (!was_open && same_text)
    search();
}

bool FindBar::has_focus() const {
  GtkWidget* focus = gtk_window_get_focus(window_.gtk_window());
  return bar_ && focus && gtk_widget_is_ancestor(focus, bar_);
}

void FindBar::find_next() {
  if (!is_open())
    open();
  step(true);
}

void FindBar::find_previous() {
  if (!is_open())
    open();
  step(false);
}

void FindBar::search() {
  const gchar* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  // Empty text ends the engine's search and clears the position and the status.
  if (!*text) {
    webkit_find_controller_search_finish(finder_.get());
    position_.clear();
    show_status();
    return;
  }
  // Remembered for the next open that finds nothing selected.
  last_text_ = text;
  position_.search();
  webkit_find_controller_search(finder_.get(), text, kFindOptions, kMaxMatches);
}

void FindBar::step(bool forward) {
  const gchar* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (!*text)
    return;
  // The engine steps only within a search it knows; a new text starts one.
  if (!position_.has_match() ||
      g_strcmp0(webkit_find_controller_get_search_text(finder_.get()), text) != 0) {
    search();
    return;
  }
  if (forward) {
    position_.next();
    webkit_find_controller_search_next(finder_.get());
  } else {
    position_.previous();
    webkit_find_controller_search_previous(finder_.get());
  }
}

void FindBar::close() {
  // Reached after search mode has turned off. The entry keeps its text for the next open.
  webkit_find_controller_search_finish(finder_.get());
  position_.clear();
  show_status();
  mark_current_match(false);
  give_focus_back();
}

void FindBar::give_focus_back() {
  // Falls back to the web view when nothing was focused or the remembered widget has been
  // destroyed.
  GtkWidget* back = focus_before_ ? focus_before_.get() : GTK_WIDGET(window_.web_view());
  gtk_widget_grab_focus(back);
  focus_before_.reset();
  focus_gone_.disconnect();
}

void FindBar::mark_current_match(bool marked) {
  // The flag keeps the sheet from being added twice or removed when it was never added.
  if (marked == current_match_marked_)
    return;
  current_match_marked_ = marked;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window_.web_view());
  if (marked)
    webkit_user_content_manager_add_style_sheet(content, current_match_style_.get());
  else
    webkit_user_content_manager_remove_style_sheet(content, current_match_style_.get());
}

void FindBar::show_status() {
  // status_ is null until build().
  if (status_)
    gtk_label_set_text(GTK_LABEL(status_), position_.label().c_str());
}

void FindBar::on_search_changed(GtkSearchEntry*, FindBar* self) {
  self->search();
}

void FindBar::on_activate(GtkEntry*, FindBar* self) {
  self->step(true);
}

// Shift+Enter steps back; Enter alone is the entry's "activate".
gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* event, FindBar* self) {
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
  // The mask leaves out lock modifiers, so Shift+Enter still works with Num Lock on.
  // Ctrl+Shift+Enter is not a match.
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (!enter || modifiers != GDK_SHIFT_MASK)
    return FALSE;
  self->step(false);
  return TRUE;
}

void FindBar::on_next(GtkButton*, FindBar* self) {
  self->step(true);
}

void FindBar::on_previous(GtkButton*, FindBar* self) {
  self->step(false);
}

void FindBar::on_close(GtkButton*, FindBar* self) {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(self->bar_), FALSE);
}

// Escape in the field, the close button and Ctrl+F's opposite all end here.
void FindBar::on_mode_changed(GObject*, GParamSpec*, FindBar* self) {
  // The notification fires both when search mode turns on and when it turns off; only turning off
  // closes.
  if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self->bar_)))
    self->close();
}

void FindBar::on_found(WebKitFindController*, guint count, FindBar* self) {
  self->position_.found(count);
  self->show_status();
}

void FindBar::on_failed(WebKitFindController*, FindBar* self) {
  self->position_.not_found();
  self->show_status();
}

// Drops the remembered widget as it is destroyed, so give_focus_back falls back to the web view.
void FindBar::on_focus_gone(GtkWidget*, FindBar* self) {
  self->focus_before_.reset();
  self->focus_gone_.disconnect();
}

std::shared_ptr<FindBar> attach_find_bar(Window& window, FindBar::SelectedText selected_text) {
  return std::make_shared<FindBar>(window, std::move(selected_text));
}

}  // namespace zelvora
