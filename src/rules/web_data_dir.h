// The per-user folder where the web view keeps cookies, local storage and its cache.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zelvora {

// What the resolution reads from the environment; nullptr stands for "unset".
struct DataDirInputs {
  const char* xdg_data_home = nullptr;
  const char* home = nullptr;
  const char* passwd_home = nullptr;  // the home folder of the user's password database entry
};

// <local data dir>/<identifier>, or nothing when no local data dir can be found.
std::optional<std::string> resolve_web_data_dir(const DataDirInputs& inputs,
                                                std::string_view identifier);

// The same, read from this process's environment and the password database.
std::optional<std::string> web_data_dir_from_environment(std::string_view identifier);

// Creates the folder and missing parents, private to the user (it holds session cookies); an
// existing folder of the user's that others can enter is made private (0700) again.
Status ensure_private_dir(const std::string& path);

}  // namespace zelvora
