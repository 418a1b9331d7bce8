// The program library: everything of the program beyond its first steps (windows, the web view,
// the tray), loaded with dlopen by the copy that owns the single-instance name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "launch/owner_start.h"

namespace zelvora {

// Where the library is looked for, in order: beside the executable (the build folder), then in
// the installed program's private folder, given relative to the executable's folder. Only these
// two places: no search path from the environment decides which code runs.
std::vector<std::string> program_library_candidates(std::string_view executable_path,
                                                    std::string_view file_name,
                                                    std::string_view installed_folder);

// Loads the first candidate that exists for this executable and finds its entry.
Result<ProgramMain> load_program_library();

}  // namespace zelvora
