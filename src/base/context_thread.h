// Start-up work on a short-lived thread with a stack of a chosen size, while the caller waits.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zelvora {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "zelvora-context";

// Runs `work` on a new thread and joins it. Returns the system's error when the thread
// cannot be started (then `work` never runs).
std::optional<std::string> run_on_thread(const char* name, std::size_t stack_size,
                                         std::function<void()> work);

}  // namespace zelvora
