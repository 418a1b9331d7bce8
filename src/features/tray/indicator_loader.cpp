/*
 * Loads an application-indicator shared library at run time. Candidate names are tried in order,
 * and the first one that opens and provides all four calls is used. load_indicator_library keeps
 * that library open, leaving its handle unclosed so the resolved pointers stay valid.
 * check_indicator_library only proves that one can be loaded and closes it again. Each candidate's
 * failure is added to a combined message.
 */
#include "features/tray/indicator_loader.h"

#include <dlfcn.h>

#include <utility>

namespace zelvora {

namespace {

// dlsym returns an untyped pointer, so it is cast to the member's function-pointer type; null
// means the symbol is missing.
template <typename Function>
bool resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

std::string last_dl_error() {
  const char* error = dlerror();
  return error ? error : "unknown error";
}

// The first candidate that opens and has every call, with its handle.
Result<std::pair<IndicatorApi, void*>> open_indicator_library(
    const std::vector<std::string>& candidates) {
  std::string errors;
  for (const std::string& candidate : candidates) {
    // RTLD_NOW makes missing dependencies fail here rather than at the first call, and RTLD_LOCAL
    // keeps the library's symbols out of the global namespace.
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      errors += (errors.empty() ? "" : "; ") + last_dl_error();
      continue;
    }
    IndicatorApi api;
    api.library = candidate;
    if (resolve(handle, "app_indicator_new_with_path", api.new_with_path) &&
        resolve(handle, "app_indicator_set_status", api.set_status) &&
        resolve(handle, "app_indicator_set_menu", api.set_menu) &&
        resolve(handle, "app_indicator_get_type", api.get_type)) {
      return std::make_pair(api, handle);
    }
    // dlerror here describes the dlsym that failed, so the message names the missing symbol for
    // this candidate.
    errors += (errors.empty() ? "" : "; ") + candidate + ": " + last_dl_error();
    dlclose(handle);
  }
  // An empty candidate list never enters the loop and would otherwise give an empty error list.
  if (candidates.empty())
    return Failure{"no application-indicator library to try"};
  return Failure{"no application-indicator library could be loaded: " + errors};
}

}  // namespace

Result<IndicatorApi> load_indicator_library(const std::vector<std::string>& candidates) {
  auto opened = open_indicator_library(candidates);
  if (!opened.ok())
    return Failure{opened.error()};
  return opened.value().first;
}

Status check_indicator_library(const std::vector<std::string>& candidates) {
  auto opened = open_indicator_library(candidates);
  if (!opened.ok())
    return Failure{opened.error()};
  dlclose(opened.value().second);
  return Ok{};
}

}  // namespace zelvora
