/*
 * Thin wrappers over getenv and setenv that turn an unset variable into nothing and a failed set
 * into a Failure.
 */
#include "base/environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zelvora {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

Status set_env_if_absent(const char* name, const char* value) {
  if (std::getenv(name) != nullptr)
    return Ok{};
  if (setenv(name, value, 0) != 0) {
    // Saved at once: building the message could overwrite errno.
    const int error = errno;
    return Failure{std::string("cannot set ") + name + ": " + std::strerror(error)};
  }
  return Ok{};
}

}  // namespace zelvora
