// A short notice over the top of the window's page, GNOME's in-app notification: a line of text,
// perhaps a button or two, gone after a few seconds or when closed. It takes no focus and asks
// nothing; a screen reader says its text when it shows, and again for each new text.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "base/signal_connection.h"
#include "shell/window.h"

namespace zelvora {

struct NoticeAction {
  std::string label;
  std::function<void()> run;
};

class WindowNotice {
 public:
  static constexpr guint kBriefMs = 1500;
  static constexpr guint kShortMs = 6000;
  static constexpr guint kWithActionsMs = 15000;

  explicit WindowNotice(Window& window);
  WindowNotice(const WindowNotice&) = delete;
  WindowNotice& operator=(const WindowNotice&) = delete;

  // Shows `text` for `ms` milliseconds with a button for each action, which also closes the
  // notice; a notice on view gives way to it.
  void show(const std::string& text, std::vector<NoticeAction> actions, guint ms);

 private:
  void build();
  void hide();
  static gboolean on_timeout(gpointer self);
  static void on_close(GtkButton* button, WindowNotice* self);
  static void on_action(GtkButton* button, WindowNotice* self);

  Window& window_;
  GtkWidget* revealer_ = nullptr;  // owned by the window
  GtkWidget* label_ = nullptr;
  GtkWidget* buttons_ = nullptr;
  std::vector<NoticeAction> actions_;
  OwnedSource timeout_;
};

}  // namespace zelvora
