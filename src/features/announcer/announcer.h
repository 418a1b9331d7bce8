// Says what the agent's page adds to its live regions, through the window's own accessible
// object. Orca 43 reads no live region of a WebKitGTK page, and the ways it could be told of one
// inside the page move its place or take the user's keys; a notification of the window is said
// at once and leaves the reader where it was (README, "Heard with Orca").
//
// The integration script, in its own script world and in the agent's page only, posts
// {text, politeness} to `zelvoraAnnounce`; a hidden label whose role is notification takes the
// text and says it is showing. Nothing is said while no screen reader is on.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "features/announcer/reader_status.h"
#include "rules/announcement_queue.h"
#include "shell/window.h"

namespace zelvora {

class Announcer {
 public:
  // `world` is the script world the integration script runs in: a page's own scripts cannot
  // reach a handler there.
  Announcer(Window& window, const char* world);
  ~Announcer();
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                         Announcer* self);
  static gboolean on_due(gpointer self);

  void take(JSCValue* message);
  void say_due();
  void say(const std::string& text);

  GRef<WebKitUserContentManager> content_;
  std::string world_;
  GRef<GtkWidget> label_;
  ReaderStatus reader_;
  AnnouncementQueue queue_;
  OwnedSource due_;
  SignalConnection message_;
};

std::shared_ptr<Announcer> attach_announcer(Window& window, const char* world);

}  // namespace zelvora
