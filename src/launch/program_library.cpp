#include "launch/program_library.h"

#include <dlfcn.h>
#include <glib.h>

#include "base/gobject_ptr.h"

namespace zelvora {
namespace {

// Set by the build from the install layout (see src/CMakeLists.txt).
constexpr const char* kFileName = ZELVORA_PROGRAM_LIBRARY_FILE;
constexpr const char* kInstalledFolder = ZELVORA_PROGRAM_LIBRARY_FROM_BINDIR;

std::string joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths)
    text += (text.empty() ? "" : ", ") + path;
  return text;
}

std::string last_dl_error() {
  const char* error = dlerror();
  return error ? error : "unknown error";
}

}  // namespace

std::vector<std::string> program_library_candidates(std::string_view executable_path,
                                                    std::string_view file_name,
                                                    std::string_view installed_folder) {
  const std::string executable(executable_path);
  GCharPtr folder(g_path_get_dirname(executable.c_str()));
  const std::string file(file_name);
  const std::string installed(installed_folder);
  GCharPtr beside(g_build_filename(folder.get(), file.c_str(), nullptr));
  GCharPtr elsewhere(g_build_filename(folder.get(), installed.c_str(), file.c_str(), nullptr));
  GCharPtr canonical(g_canonicalize_filename(elsewhere.get(), nullptr));
  return {beside.get(), canonical.get()};
}

Result<ProgramMain> load_program_library() {
  GErrorSlot error;
  GCharPtr executable(g_file_read_link("/proc/self/exe", error.out()));
  if (!executable) {
    return Failure{std::string("cannot find the program library: where this program lies is "
                               "unknown: ") +
                   error.message()};
  }
  const auto candidates = program_library_candidates(executable.get(), kFileName, kInstalledFolder);
  for (const std::string& path : candidates) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
      continue;
    // Loaded as if linked: lazy binding, so start-up resolves only what it calls, and global
    // symbols, so later lookups by name see GTK and WebKit as in a linked program. Loaded
    // locally, GTK's library took about 0.75 MiB more of its code into the first copy.
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    if (!library)
      return Failure{"cannot load the program library " + path + ": " + last_dl_error()};
    auto entry = reinterpret_cast<ProgramEntry>(dlsym(library, kProgramEntrySymbol));
    if (!entry) {
      return Failure{"the program library " + path +
                     " is broken or from another build: " + last_dl_error()};
    }
    // Never closed: the program runs inside it until the process ends.
    return ProgramMain([entry](OwnerStart start) { entry(&start); });
  }
  return Failure{std::string("the program library ") + kFileName +
                 " is missing; looked for it at " + joined(candidates)};
}

}  // namespace zelvora
