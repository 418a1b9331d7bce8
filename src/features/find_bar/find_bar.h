// The window's find bar: a field, previous and next, and where the current match stands among
// the page's matches ("2 из 6"), searching the whole page, frames included, without regard to
// case and wrapping at the ends. Built the first time it opens. It opens on the text the user has
// selected in the page, else on the last search of the session; while it is open the current
// match stands out from the others. Escape closes it and gives the focus back to where it was,
// the page when it was nowhere.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "rules/find_position.h"
#include "shell/window.h"

namespace zelvora {

class FindBar {
 public:
  // The text the user has selected in the page, or empty.
  using SelectedText = std::function<std::string()>;

  FindBar(Window& window, SelectedText selected_text);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Opens the bar, or moves the focus back into an open one, with its text selected.
  void open();
  // The next or previous match of the search, opening the bar first when it is closed.
  void find_next();
  void find_previous();
  // True while the focus is in the bar.
  bool has_focus() const;

 private:
  void build();
  void search();
  void step(bool forward);
  void close();
  void give_focus_back();
  void show_status();
  bool is_open() const;
  void mark_current_match(bool marked);

  static void on_search_changed(GtkSearchEntry* entry, FindBar* self);
  static void on_activate(GtkEntry* entry, FindBar* self);
  static gboolean on_entry_key(GtkWidget* entry, GdkEventKey* event, FindBar* self);
  static void on_next(GtkButton* button, FindBar* self);
  static void on_previous(GtkButton* button, FindBar* self);
  static void on_close(GtkButton* button, FindBar* self);
  static void on_mode_changed(GObject* bar, GParamSpec* spec, FindBar* self);
  static void on_found(WebKitFindController* finder, guint count, FindBar* self);
  static void on_failed(WebKitFindController* finder, FindBar* self);
  static void on_focus_gone(GtkWidget* widget, FindBar* self);

  Window& window_;
  SelectedText selected_text_;
  GRef<WebKitFindController> finder_;
  GtkWidget* bar_ = nullptr;  // owned by the window
  GtkWidget* entry_ = nullptr;
  GtkWidget* status_ = nullptr;
  FindPosition position_;
  // The last text searched for in this session, which the bar opens on again.
  std::string last_text_;
  // Where the focus was before the bar took it; it goes back there on closing.
  GRef<GtkWidget> focus_before_;
  // Colours the current match (the page's selection) while the bar is open.
  GPtr<WebKitUserStyleSheet, webkit_user_style_sheet_unref> current_match_style_;
  bool current_match_marked_ = false;
  SignalConnection focus_gone_;
  SignalConnection found_;
  SignalConnection failed_;
  SignalConnection mode_changed_;
};

std::shared_ptr<FindBar> attach_find_bar(Window& window, FindBar::SelectedText selected_text);

}  // namespace zelvora
