// A top-level window of the shell with its one web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "rules/window_fit.h"
#include "shell/screen_fit.h"

namespace zelvora {

class Application;

struct WindowSpec {
  std::string label;
  std::string url;  // loaded at once; empty: the page's owner loads it
  std::string title;
  Size inner_size;
  Size min_inner_size;
  GRef<GdkPixbuf> icon;                   // none: the default window icon
  std::vector<std::string> user_scripts;  // run in every frame at document start
  std::string script_world;               // where they run; empty: in the pages' own world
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
  // Puts `widget` over the web view, where its alignment places it.
  void add_overlay(GtkWidget* widget);
  // Opens the window at `preferred` and keeps it above `minimum`, both as far as its screen's
  // work area allows (screen_fit.h). Called once, before the window shows.
  void fit_to_screen(Size preferred, Size minimum);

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
  std::unique_ptr<ScreenFit> screen_fit_;
  bool destroyed_ = false;
  SignalConnection delete_handler_;
  SignalConnection destroy_handler_;
};

}  // namespace zelvora
