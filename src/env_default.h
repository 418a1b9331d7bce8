// Environment defaults that respect what the user already set.
#pragma once

#include "result.h"

namespace zelvora {

// Sets `name` to `value` only when it is absent; a present value, empty included, stays.
Status set_env_if_absent(const char* name, const char* value);

}  // namespace zelvora
