// Whether a folder takes a new file: a small file written into it and removed again.
#pragma once

#include <string>

namespace zelvora {

// errno of the first step that failed (EROFS, EACCES, ENOSPC...), or 0 when the file went in.
int trial_write_error(const std::string& folder);

}  // namespace zelvora
