// The tray icon's image as a file: the indicator service reads icons from a folder by name.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/rgba_image.h"

namespace zelvora {

// A folder of the tray's own holding one PNG; the folder and the file go with this object.
class TrayIconFolder {
 public:
  static constexpr const char* kIconName = "main-tray";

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
  explicit TrayIconFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace zelvora
