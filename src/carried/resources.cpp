#include "carried/resources.h"

#include <gio/gio.h>

extern "C" GResource* zelvora_resources_get_resource(void);

namespace zelvora {
namespace {

// The names are fixed at build time, so a missing one is a build fault, not a run-time state.
GBytesPtr carried(const char* name) {
  std::string path = std::string("/ru/zelvora/desktop/") + name;
  return GBytesPtr(g_resource_lookup_data(zelvora_resources_get_resource(), path.c_str(),
                                          G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
}

std::string carried_text(const char* name) {
  GBytesPtr bytes = carried(name);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data, size);
}

}  // namespace

std::string integration_script() {
  return carried_text("integration.js");
}

std::string recovery_page_template() {
  return carried_text("recovery.html");
}

GBytesPtr shell_icon_png() {
  return carried("shell-icon.png");
}

}  // namespace zelvora
