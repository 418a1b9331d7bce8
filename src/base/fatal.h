// The one way start-up gives up: a diagnostic on standard error and exit status 101.
#pragma once

#include <string_view>

namespace zelvora {

inline constexpr int kFatalExitStatus = 101;

// Writes the diagnostic only: for a thread whose failure the main thread then ends on.
void report_fatal(std::string_view message);

[[noreturn]] void fatal(std::string_view message);

}  // namespace zelvora
