/*
 * Makes a private folder holding the tray icon's PNG, holds an flock on it for as long as the
 * owning object lives, and removes the folder in the destructor. remove_stale_tray_folders walks
 * the same parent folder and deletes each prefixed folder whose lock it can take, since no running
 * copy holds that lock.
 */
#include "features/tray/tray_icon_folder.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/gobject_ptr.h"
#include "shell/pixbuf.h"

namespace zelvora {

namespace {

std::string parent_folder(const std::optional<std::string>& runtime_dir) {
  // A missing or relative runtime folder falls back to GLib's temporary directory.
  if (runtime_dir && g_path_is_absolute(runtime_dir->c_str()))
    return *runtime_dir;
  return g_get_tmp_dir();
}

// The folder opened and locked, or -1 when another process holds its lock (or it cannot be
// opened). The lock goes when the descriptor is closed, by us or by the process ending.
int open_locked(const std::string& folder) {
  // O_NOFOLLOW refuses a symbolic link put in the folder's place.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return -1;
  // LOCK_NB makes an already held lock fail at once instead of waiting for it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string icon_file_in(const std::string& folder) {
  return folder + "/" + TrayIconFolder::kIconName + ".png";
}

void remove_folder(const std::string& folder) {
  // The file goes first because rmdir removes only an empty folder; anything else inside leaves
  // the folder in place.
  g_remove(icon_file_in(folder).c_str());
  g_rmdir(folder.c_str());
}

}  // namespace

Result<std::unique_ptr<TrayIconFolder>> TrayIconFolder::create(
    const RgbaImage& icon, const std::optional<std::string>& runtime_dir) {
  GCharPtr folder_template(g_build_filename(parent_folder(runtime_dir).c_str(),
                                            (std::string(kFolderPrefix) + "XXXXXX").c_str(),
                                            nullptr));
  // The six X's are replaced with a unique name, and the folder is created with mode 0700.
  if (!g_mkdtemp_full(folder_template.get(), 0700)) {
    return Failure{std::string("cannot create the tray icon folder ") + folder_template.get() +
                   ": " + g_strerror(errno)};
  }
  // A failed lock leaves -1. The folder still works, but a later start can then take it for stale.
  const int lock = open_locked(folder_template.get());
  // Owned from here on, so a failure below removes the folder again through the destructor.
  std::unique_ptr<TrayIconFolder> folder(new TrayIconFolder(folder_template.get(), lock));

  auto pixbuf = to_pixbuf(icon);
  if (!pixbuf.ok())
    return Failure{pixbuf.error()};
  GErrorSlot error;
  if (!gdk_pixbuf_save(pixbuf.value().get(), folder->icon_file().c_str(), "png", error.out(),
                       nullptr)) {
    return Failure{std::string("cannot write the tray icon: ") + error.message()};
  }
  return folder;
}

std::string TrayIconFolder::icon_file() const {
  return icon_file_in(path_);
}

TrayIconFolder::~TrayIconFolder() {
  remove_folder(path_);
  if (lock_ >= 0)
    close(lock_);
}

void remove_stale_tray_folders(const std::optional<std::string>& runtime_dir) {
  const std::string parent = parent_folder(runtime_dir);
  GPtr<GDir, g_dir_close> listing(g_dir_open(parent.c_str(), 0, nullptr));
  if (!listing)
    return;
  while (const gchar* name = g_dir_read_name(listing.get())) {
    if (!g_str_has_prefix(name, TrayIconFolder::kFolderPrefix))
      continue;
    const std::string folder = parent + "/" + name;
    struct stat info {};
    // Only real folders of this user: the temporary directory is shared with everyone.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
      continue;
    const int lock = open_locked(folder);
    if (lock < 0)
      continue;
    remove_folder(folder);
    close(lock);
  }
}

}  // namespace zelvora
