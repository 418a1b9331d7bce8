#include "features/tray/tray_icon_folder.h"

#include <glib/gstdio.h>

#include "shell/pixbuf.h"

namespace zelvora {

namespace {

std::string parent_folder(const std::optional<std::string>& runtime_dir) {
  if (runtime_dir && g_path_is_absolute(runtime_dir->c_str()))
    return *runtime_dir;
  return g_get_tmp_dir();
}

}  // namespace

Result<std::unique_ptr<TrayIconFolder>> TrayIconFolder::create(
    const RgbaImage& icon, const std::optional<std::string>& runtime_dir) {
  GCharPtr folder_template(
      g_build_filename(parent_folder(runtime_dir).c_str(), "zelvora-tray-XXXXXX", nullptr));
  if (!g_mkdtemp_full(folder_template.get(), 0700)) {
    return Failure{std::string("cannot create the tray icon folder ") + folder_template.get() +
                   ": " + g_strerror(errno)};
  }
  std::unique_ptr<TrayIconFolder> folder(new TrayIconFolder(folder_template.get()));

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
  return path_ + "/" + kIconName + ".png";
}

TrayIconFolder::~TrayIconFolder() {
  g_remove(icon_file().c_str());
  g_rmdir(path_.c_str());
}

}  // namespace zelvora
