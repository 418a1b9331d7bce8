// Saves one download the user asked for, where the user says: a save dialog on the suggested
// name in the Downloads folder (the home folder when there is none), a question before an
// existing file is replaced, nothing written when the user cancels. The engine writes into a
// fresh temporary file beside the chosen name, which takes that name only once the download
// succeeded: a failed download leaves nothing behind and never removes a file that was there.
// Whoever gave it the download hears the path of each file saved.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

class DownloadSaving {
 public:
  using Saved = std::function<void(const std::string& path)>;

  // Takes the download over until it ends; the object deletes itself then.
  static void start(WebKitDownload* download, GtkWindow* parent, Saved saved);

  DownloadSaving(const DownloadSaving&) = delete;
  DownloadSaving& operator=(const DownloadSaving&) = delete;

 private:
  DownloadSaving(WebKitDownload* download, GtkWindow* parent, Saved saved);
  ~DownloadSaving();

  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested,
                                        DownloadSaving* self);
  static void on_failed(WebKitDownload* download, GError* error, DownloadSaving* self);
  static void on_finished(WebKitDownload* download, DownloadSaving* self);
  static void on_chooser_response(GtkDialog* chooser, gint response, DownloadSaving* self);
  static void on_replace_response(GtkDialog* question, gint response, DownloadSaving* self);

  void ask_where(const std::string& suggested_name);
  void ask_before_replacing();
  void write_to_target(bool replace);
  void refuse();
  void move_into_place();

  GRef<WebKitDownload> download_;
  GRef<GtkWindow> parent_;
  Saved saved_;
  GRef<GtkWidget> chooser_;   // the save dialog, destroyed with this object
  GRef<GtkWidget> question_;  // "replace it?", while it shows
  std::string target_;        // the path the user chose
  std::string temporary_;     // where the engine writes until it is done
  bool replace_ = false;
  bool failed_ = false;
  SignalConnection chooser_response_;
  SignalConnection question_response_;
  SignalConnection decide_destination_;
  SignalConnection failed_signal_;
  SignalConnection finished_signal_;
};

}  // namespace zelvora
