// Files carried inside the program: the frame integration script and the shell icon.
#pragma once

#include <string>

#include "gobject_ptr.h"

namespace zelvora {

// The frame integration script, exactly as it is in the source tree.
std::string integration_script();

// The shell icon as PNG bytes.
GBytesPtr shell_icon_png();

}  // namespace zelvora
