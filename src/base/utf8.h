// Bytes from outside (command line, file system, request paths) as valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zelvora {

// Invalid sequences become U+FFFD. With the explicit length an embedded NUL counts as invalid
// too, so none survives; D-Bus strings and table keys need both.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace zelvora
