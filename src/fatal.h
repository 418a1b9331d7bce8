// The one way start-up gives up: a diagnostic on standard error and exit status 101.
#pragma once

#include <string_view>

namespace zelvora {

inline constexpr int kFatalExitStatus = 101;

[[noreturn]] void fatal(std::string_view message);

}  // namespace zelvora
