// A top-level window of the shell with its one web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

class Application;

struct Size {
  int width = 0;
  int height = 0;
};

struct WindowSpec {
  std::string label;
  std::string url;  // loaded at once; empty: the page's owner loads it
  std::string title;
  Size inner_size;
  Size min_inner_size;
  GRef<GdkPixbuf> icon;                   // none: the default window icon
  std::vector<std::string> user_scripts;  // run in every frame at document start
  std::string script_world;               // where they run; empty: beside the page's own scripts
  bool controlled_by_automation = false;  // test hosts only, see create_web_view()
};

class Window;

class WindowEvent {
 public:
  enum class Kind { kCloseRequested, kDestroyed };
  explicit WindowEvent(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  // Only a close request can be prevented.
  void prevent_close() { close_prevented_ = kind_ == Kind::kCloseRequested; }
  bool close_prevented() const { return close_prevented_; }

 private:
  Kind kind_;
  bool close_prevented_ = false;
};

class Window {
 public:
  Window(Application& app, std::string label, GtkWindow* window, WebKitWebView* web_view);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  const std::string& label() const { return label_; }
  GtkWindow* gtk_window() const { return window_.get(); }
  WebKitWebView* web_view() const { return web_view_.get(); }

  // Puts `bar` above the web view, inside the window.
  void add_bar(GtkWidget* bar);

  bool show();
  bool hide();
  bool unminimize();
  bool focus();

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, Window* self);
  static void on_destroy(GtkWidget* widget, Window* self);
  bool alive() const;

  Application& app_;
  std::string label_;
  GRef<GtkWindow> window_;
  GRef<WebKitWebView> web_view_;
  bool destroyed_ = false;
  SignalConnection delete_handler_;
  SignalConnection destroy_handler_;
};

}  // namespace zelvora
