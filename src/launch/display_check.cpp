#include "launch/display_check.h"

#include <dlfcn.h>
#include <gdk/gdk.h>
#include <glib.h>

#include <string>

#include "base/fatal.h"
#include "rules/display_name.h"

namespace zelvora {
namespace {

constexpr const char* kGdkLibrary = "libgdk-3.so.0";

// GDK is loaded, not linked, and kept out of the global symbol scope: every library loaded after
// it (the web engine's above all) looks its symbols up through that scope first, and GDK's
// fifty-odd libraries there made loading the program library about 15 ms slower. The program
// library links GDK again and finds this copy.
struct Gdk {
  decltype(&gdk_init_check) init_check = nullptr;
  decltype(&gdk_get_display_arg_name) display_arg_name = nullptr;
};

Gdk load_gdk_or_exit() {
  void* library = dlopen(kGdkLibrary, RTLD_LAZY | RTLD_LOCAL);
  const char* error = library ? nullptr : dlerror();
  Gdk gdk;
  if (library) {
    gdk.init_check = reinterpret_cast<decltype(gdk.init_check)>(dlsym(library, "gdk_init_check"));
    gdk.display_arg_name = reinterpret_cast<decltype(gdk.display_arg_name)>(
        dlsym(library, "gdk_get_display_arg_name"));
  }
  if (!gdk.init_check || !gdk.display_arg_name) {
    fatal(std::string("cannot load GDK (") + kGdkLibrary +
          "): " + (error ? error : "its calls are missing"));
  }
  return gdk;
}

}  // namespace

void open_display_or_exit(const char* argv0) {
  const Gdk gdk = load_gdk_or_exit();
  char* gdk_argv_storage[] = {const_cast<char*>(argv0), nullptr};
  char** gdk_argv = gdk_argv_storage;
  int gdk_argc = 1;
  if (!gdk.init_check(&gdk_argc, &gdk_argv)) {
    const char* named = gdk.display_arg_name();
    const std::string display =
        named ? named
              : displays_tried(
                    {g_getenv("GDK_BACKEND"), g_getenv("WAYLAND_DISPLAY"), g_getenv("DISPLAY")});
    fatal("Failed to initialize gtk backend! Cannot open display: " + display);
  }
}

}  // namespace zelvora
