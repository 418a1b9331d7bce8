#include "features/guest/download_saving.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "rules/download_name.h"

namespace zelvora {
namespace {

std::string first_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR))
    return downloads;
  return g_get_home_dir();
}

// The engine reports an answer that the server cut short as finished; its length says otherwise.
// A compressed answer's length is that of the compressed body, so it says nothing here.
bool cut_short(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response)
    return false;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* encoding =
      headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0)
    return false;
  const guint64 expected = webkit_uri_response_get_content_length(response);
  return expected > 0 && webkit_download_get_received_data_length(download) != expected;
}

}  // namespace

void DownloadSaving::start(WebKitDownload* download, GtkWindow* parent, Saved saved) {
  new DownloadSaving(download, parent, std::move(saved));
}

DownloadSaving::DownloadSaving(WebKitDownload* download, GtkWindow* parent, Saved saved)
    : download_(GRef<WebKitDownload>::ref(download)),
      parent_(GRef<GtkWindow>::ref(parent)),
      saved_(std::move(saved)),
      decide_destination_(download, "decide-destination", &DownloadSaving::on_decide_destination,
                          this),
      failed_signal_(download, "failed", &DownloadSaving::on_failed, this),
      finished_signal_(download, "finished", &DownloadSaving::on_finished, this) {}

DownloadSaving::~DownloadSaving() {
  chooser_response_.disconnect();
  question_response_.disconnect();
  for (GtkWidget* dialog : {question_.get(), chooser_.get()}) {
    if (dialog)
      gtk_widget_destroy(dialog);
  }
}

gboolean DownloadSaving::on_decide_destination(WebKitDownload*, gchar* suggested,
                                               DownloadSaving* self) {
  // Returning TRUE with no destination yet holds the download until one is set or it is
  // cancelled.
  self->ask_where(safe_download_name(suggested ? suggested : ""));
  return TRUE;
}

void DownloadSaving::ask_where(const std::string& suggested_name) {
  chooser_ = GRef<GtkWidget>::ref_sink(gtk_file_chooser_dialog_new(
      "Сохранить файл", parent_.get(), GTK_FILE_CHOOSER_ACTION_SAVE, "Отмена", GTK_RESPONSE_CANCEL,
      "Сохранить", GTK_RESPONSE_ACCEPT, nullptr));
  // Closed from the window manager or with Escape it answers and is hidden, not destroyed: it
  // shows again after the question about an existing file.
  g_signal_connect(chooser_.get(), "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  gtk_window_set_modal(GTK_WINDOW(chooser_.get()), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser_.get()), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(chooser_.get());
  // Our own question below is in the program's language, whatever the locale.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, first_folder().c_str());
  gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
  chooser_response_ =
      SignalConnection(chooser_.get(), "response", &DownloadSaving::on_chooser_response, this);
  gtk_widget_show(chooser_.get());
}

void DownloadSaving::on_chooser_response(GtkDialog*, gint response, DownloadSaving* self) {
  GCharPtr path;
  if (response == GTK_RESPONSE_ACCEPT)
    path.reset(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(self->chooser_.get())));
  gtk_widget_hide(self->chooser_.get());
  if (!path) {
    self->refuse();
    return;
  }
  self->target_ = path.get();
  if (g_file_test(path.get(), G_FILE_TEST_EXISTS))
    self->ask_before_replacing();
  else
    self->write_to_target(false);
}

void DownloadSaving::ask_before_replacing() {
  GCharPtr name(g_path_get_basename(target_.c_str()));
  question_ = GRef<GtkWidget>::ref_sink(
      gtk_message_dialog_new(parent_.get(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "Файл «%s» уже есть. Заменить его?", name.get()));
  GtkDialog* question = GTK_DIALOG(question_.get());
  gtk_window_set_title(GTK_WINDOW(question), "Заменить файл?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question),
                                           "Прежнее содержимое файла будет потеряно.");
  gtk_dialog_add_button(question, "Отмена", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(question, "Заменить", GTK_RESPONSE_ACCEPT);
  // The user has just chosen this name: Enter confirms it; Escape or closing keeps the file.
  gtk_dialog_set_default_response(question, GTK_RESPONSE_ACCEPT);
  question_response_ =
      SignalConnection(question, "response", &DownloadSaving::on_replace_response, this);
  gtk_widget_show(question_.get());
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(question, GTK_RESPONSE_ACCEPT));
}

void DownloadSaving::on_replace_response(GtkDialog*, gint response, DownloadSaving* self) {
  self->question_response_.disconnect();
  gtk_widget_destroy(self->question_.get());
  self->question_.reset();
  if (response == GTK_RESPONSE_ACCEPT) {
    self->write_to_target(true);
  } else {
    // Back to the save dialog, as it was, for another name or folder.
    gtk_widget_show(self->chooser_.get());
  }
}

void DownloadSaving::write_to_target(bool replace) {
  replace_ = replace;
  GCharPtr folder(g_path_get_dirname(target_.c_str()));
  GCharPtr pattern(g_build_filename(folder.get(), ".zelvora-download-XXXXXX", nullptr));
  const int fd = g_mkstemp_full(pattern.get(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    g_printerr("download not saved: cannot write into %s: %s\n", folder.get(), g_strerror(errno));
    refuse();
    return;
  }
  close(fd);
  temporary_ = pattern.get();
  GCharPtr uri(g_filename_to_uri(temporary_.c_str(), nullptr, nullptr));
  // The temporary file is ours and empty: the engine writes over it.
  webkit_download_set_allow_overwrite(download_.get(), TRUE);
  webkit_download_set_destination(download_.get(), uri.get());
}

void DownloadSaving::refuse() {
  webkit_download_cancel(download_.get());
}

void DownloadSaving::on_failed(WebKitDownload*, GError* error, DownloadSaving* self) {
  self->failed_ = true;
  if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    g_printerr("download failed, nothing saved: %s\n", error->message);
}

void DownloadSaving::on_finished(WebKitDownload* download, DownloadSaving* self) {
  if (!self->failed_ && cut_short(download)) {
    self->failed_ = true;
    g_printerr("download failed, nothing saved: the answer was cut short\n");
  }
  if (!self->temporary_.empty()) {
    if (self->failed_)
      g_unlink(self->temporary_.c_str());
    else
      self->move_into_place();
  }
  delete self;
}

void DownloadSaving::move_into_place() {
  // Without the user's word a file that turned up meanwhile under that name stays.
  const unsigned flags = replace_ ? 0 : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), flags) != 0) {
    g_printerr("download not saved as %s: %s\n", target_.c_str(), g_strerror(errno));
    g_unlink(temporary_.c_str());
    return;
  }
  if (saved_)
    saved_(target_);
}

}  // namespace zelvora
