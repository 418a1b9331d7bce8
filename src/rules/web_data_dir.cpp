#include "rules/web_data_dir.h"

#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zelvora {
namespace {

std::string join(std::string base, std::string_view component) {
  if (base.empty() || base.back() != '/')
    base.push_back('/');
  base.append(component);
  return base;
}

std::optional<std::string> local_data_dir(const DataDirInputs& inputs) {
  if (inputs.xdg_data_home && g_path_is_absolute(inputs.xdg_data_home)) {
    return std::string(inputs.xdg_data_home);
  }
  const char* home = inputs.home && *inputs.home ? inputs.home : inputs.passwd_home;
  if (!home || !*home)
    return std::nullopt;
  return join(join(home, ".local"), "share");
}

std::optional<std::string> passwd_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::string> resolve_web_data_dir(const DataDirInputs& inputs,
                                                std::string_view identifier) {
  auto base = local_data_dir(inputs);
  if (!base)
    return std::nullopt;
  return join(*base, identifier);
}

std::optional<std::string> web_data_dir_from_environment(std::string_view identifier) {
  DataDirInputs inputs{g_getenv("XDG_DATA_HOME"), g_getenv("HOME"), nullptr};
  std::optional<std::string> from_passwd;
  // The password database is consulted only when the environment gives no home.
  if (!(inputs.home && *inputs.home)) {
    from_passwd = passwd_home();
    if (from_passwd)
      inputs.passwd_home = from_passwd->c_str();
  }
  return resolve_web_data_dir(inputs, identifier);
}

Status ensure_private_dir(const std::string& path) {
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
    const int error = errno;
    return Failure{"cannot create the web data directory " + path + ": " + std::strerror(error)};
  }
  // The local storage inside holds the session token, and the engine writes its files readable
  // by all: only the folder's mode keeps them from other users. Another user's folder is left
  // as it is (the start-up check names it).
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0)
    chmod(path.c_str(), 0700);
  return Ok{};
}

}  // namespace zelvora
