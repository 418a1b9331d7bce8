// Reading the environment, and defaults that respect what the user already set.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace zelvora {

// The variable's value, or nothing when it is unset.
std::optional<std::string> environment_value(const char* name);

// Sets `name` to `value` only when it is absent; a present value, empty included, stays.
Status set_env_if_absent(const char* name, const char* value);

}  // namespace zelvora
