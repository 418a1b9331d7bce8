// The tray icon's image as a file: the indicator service reads icons from a folder by name.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/rgba_image.h"

namespace zelvora {

// A folder of the tray's own holding one PNG; the folder and the file go with this object. The
// folder stays locked while its owner runs, so a later start can tell a folder left by a copy
// that was killed from one still in use.
class TrayIconFolder {
 public:
  static constexpr const char* kIconName = "main-tray";
  static constexpr const char* kFolderPrefix = "zelvora-tray-";

  // Creates the folder under `runtime_dir` when that is an absolute path, else under the
  // temporary directory, and writes `icon` into it.
  static Result<std::unique_ptr<TrayIconFolder>> create(
      const RgbaImage& icon, const std::optional<std::string>& runtime_dir);
  ~TrayIconFolder();

  TrayIconFolder(const TrayIconFolder&) = delete;
  TrayIconFolder& operator=(const TrayIconFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string icon_file() const;

 private:
  TrayIconFolder(std::string path, int lock) : path_(std::move(path)), lock_(lock) {}
  std::string path_;
  int lock_;  // the open folder, locked
};

// Removes the folders, in the same place as create() makes them, that this user's copies left
// behind when they were killed; a folder whose owner still runs is left alone.
void remove_stale_tray_folders(const std::optional<std::string>& runtime_dir);

}  // namespace zelvora
