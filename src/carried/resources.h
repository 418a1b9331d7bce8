// Files carried inside the program: the frame integration script, the shell icon and the
// template of the program's own pages.
#pragma once

#include <string>

#include "base/gobject_ptr.h"

namespace zelvora {

// The frame integration script, exactly as it is in the source tree.
std::string integration_script();

// The script world the integration script runs in, and every script message handler of the
// program: the pages' own scripts cannot reach them there.
inline constexpr const char* kScriptWorld = "zelvora";

// The shell icon as PNG bytes.
GBytesPtr shell_icon_png();

// The HTML of the program's own pages, with {{NAME}} placeholders.
std::string recovery_page_template();

}  // namespace zelvora
