#include "shell/data_dir_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "base/gobject_ptr.h"
#include "base/trial_write.h"
#include "rules/data_dir_keeping.h"

namespace zelvora {
namespace {

// Where the engine keeps an origin's local storage (the session token among it), relative to
// the data folder: "localstorage/http_127.0.0.1_4000.localstorage".
constexpr const char* kLocalStorageFolder = "localstorage";
constexpr const char* kLocalStorageSuffixes[] = {".localstorage", ".localstorage-wal",
                                                 ".localstorage-shm"};

std::optional<std::string> local_storage_stem(const std::string& start_url) {
  GUriPtr uri(g_uri_parse(start_url.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!uri || !g_uri_get_host(uri.get()))
    return std::nullopt;
  const int port = g_uri_get_port(uri.get());
  return std::string(g_uri_get_scheme(uri.get())) + "_" + g_uri_get_host(uri.get()) + "_" +
         std::to_string(port > 0 ? port : 0);
}

int access_error(const std::string& path, int mode) {
  return access(path.c_str(), mode) == 0 ? 0 : errno;
}

enum class Check { kTrialWrite, kFolderAccess, kFileAccess };

// Why an existing folder or file cannot keep data, or nothing when it can or is not there. Only
// the top folder takes a trial write: what is below it is on the same file system, so asking
// for access is enough there and costs start-up nothing.
std::optional<std::string> why_cannot_keep(const std::string& path, Check check) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    return std::nullopt;
  const bool folder = check != Check::kFileAccess;
  DataDirState state;
  state.owner_uid = info.st_uid;
  state.user_uid = geteuid();
  state.write_error = check == Check::kTrialWrite ? trial_write_error(path)
                                                  : access_error(path, folder ? W_OK | X_OK : W_OK);
  state.read_error = access_error(path, folder ? R_OK | X_OK : R_OK);
  return why_data_dir_cannot_keep(state);
}

bool say_if_cannot_keep(const std::string& path, Check check) {
  std::optional<std::string> why = why_cannot_keep(path, check);
  const bool folder = check != Check::kFileAccess;
  if (!why)
    return false;
  std::fprintf(stderr, "web data will not be kept: the %s %s %s\n", folder ? "folder" : "file",
               path.c_str(), why->c_str());
  return true;
}

}  // namespace

bool check_web_data_keeping(const std::string& dir, const std::string& start_url) {
  if (say_if_cannot_keep(dir, Check::kTrialWrite))
    return false;
  const std::string storage = dir + "/" + kLocalStorageFolder;
  if (say_if_cannot_keep(storage, Check::kFolderAccess))
    return false;
  std::optional<std::string> stem = local_storage_stem(start_url);
  if (!stem)
    return true;
  for (const char* suffix : kLocalStorageSuffixes)
    if (say_if_cannot_keep(storage + "/" + *stem + suffix, Check::kFileAccess))
      return false;
  return true;
}

}  // namespace zelvora
