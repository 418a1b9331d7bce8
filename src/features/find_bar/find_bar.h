// The window's find bar: a field, previous and next, and how many matches the page holds,
// searching the whole page, frames included, without regard to case and wrapping at the ends.
// Built the first time it opens. Escape closes it and gives the focus back to where it was.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "shell/window.h"

namespace zelvora {

class FindBar {
 public:
  explicit FindBar(Window& window);
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Opens the bar, or moves the focus back into an open one, with its text selected.
  void open();

 private:
  void build();
  void search();
  void step(bool forward);
  void close();
  void show_status(const char* text);

  static void on_search_changed(GtkSearchEntry* entry, FindBar* self);
  static void on_activate(GtkEntry* entry, FindBar* self);
  static gboolean on_entry_key(GtkWidget* entry, GdkEventKey* event, FindBar* self);
  static void on_next(GtkButton* button, FindBar* self);
  static void on_previous(GtkButton* button, FindBar* self);
  static void on_close(GtkButton* button, FindBar* self);
  static void on_mode_changed(GObject* bar, GParamSpec* spec, FindBar* self);
  static void on_counted(WebKitFindController* finder, guint count, FindBar* self);
  static void on_failed(WebKitFindController* finder, FindBar* self);
  static void on_focus_gone(GtkWidget* widget, FindBar* self);

  Window& window_;
  GRef<WebKitFindController> finder_;
  GtkWidget* bar_ = nullptr;  // owned by the window
  GtkWidget* entry_ = nullptr;
  GtkWidget* status_ = nullptr;
  // Where the focus was before the bar took it; it goes back there on closing.
  GRef<GtkWidget> focus_before_;
  SignalConnection focus_gone_;
  SignalConnection counted_;
  SignalConnection failed_;
  SignalConnection mode_changed_;
};

std::shared_ptr<FindBar> attach_find_bar(Window& window);

}  // namespace zelvora
