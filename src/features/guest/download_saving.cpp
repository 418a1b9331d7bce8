#include "features/guest/download_saving.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rules/download_name.h"

namespace zelvora {
namespace {

std::string first_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR))
    return downloads;
  return g_get_home_dir();
}

}  // namespace

void DownloadSaving::start(WebKitDownload* download, GtkWindow* parent) {
  new DownloadSaving(download, parent);
}

DownloadSaving::DownloadSaving(WebKitDownload* download, GtkWindow* parent)
    : download_(GRef<WebKitDownload>::ref(download)),
      parent_(GRef<GtkWindow>::ref(parent)),
      decide_destination_(download, "decide-destination", &DownloadSaving::on_decide_destination,
                          this),
      failed_signal_(download, "failed", &DownloadSaving::on_failed, this),
      finished_signal_(download, "finished", &DownloadSaving::on_finished, this) {}

DownloadSaving::~DownloadSaving() {
  chooser_response_.disconnect();
  question_response_.disconnect();
  if (question_)
    gtk_widget_destroy(question_);
  if (chooser_)
    gtk_widget_destroy(chooser_);
}

gboolean DownloadSaving::on_decide_destination(WebKitDownload*, gchar* suggested,
                                               DownloadSaving* self) {
  // Returning TRUE with no destination yet holds the download until one is set or it is
  // cancelled.
  self->ask_where(safe_download_name(suggested ? suggested : ""));
  return TRUE;
}

void DownloadSaving::ask_where(const std::string& suggested_name) {
  chooser_ = gtk_file_chooser_dialog_new(
      "Сохранить файл", parent_.get(), GTK_FILE_CHOOSER_ACTION_SAVE, "Отмена", GTK_RESPONSE_CANCEL,
      "Сохранить", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(chooser_), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser_), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(chooser_);
  // Our own question below is in the program's language, whatever the locale.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, first_folder().c_str());
  gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
  chooser_response_ =
      SignalConnection(chooser_, "response", &DownloadSaving::on_chooser_response, this);
  gtk_widget_show(chooser_);
}

void DownloadSaving::on_chooser_response(GtkDialog*, gint response, DownloadSaving* self) {
  GCharPtr path;
  if (response == GTK_RESPONSE_ACCEPT)
    path.reset(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(self->chooser_)));
  gtk_widget_hide(self->chooser_);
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
  question_ =
      gtk_message_dialog_new(parent_.get(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "Файл «%s» уже есть. Заменить его?", name.get());
  gtk_window_set_title(GTK_WINDOW(question_), "Заменить файл?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question_),
                                           "Прежнее содержимое файла будет потеряно.");
  gtk_dialog_add_button(GTK_DIALOG(question_), "Отмена", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(question_), "Заменить", GTK_RESPONSE_ACCEPT);
  // Keeping the file is what a stray Enter does.
  gtk_dialog_set_default_response(GTK_DIALOG(question_), GTK_RESPONSE_CANCEL);
  question_response_ =
      SignalConnection(question_, "response", &DownloadSaving::on_replace_response, this);
  gtk_widget_show(question_);
}

void DownloadSaving::on_replace_response(GtkDialog*, gint response, DownloadSaving* self) {
  self->question_response_.disconnect();
  gtk_widget_destroy(std::exchange(self->question_, nullptr));
  if (response == GTK_RESPONSE_ACCEPT) {
    self->write_to_target(true);
  } else {
    // Back to the save dialog, as it was, for another name or folder.
    gtk_widget_show(self->chooser_);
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

void DownloadSaving::on_finished(WebKitDownload*, DownloadSaving* self) {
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
  }
}

}  // namespace zelvora
