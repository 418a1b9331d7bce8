// The first steps of every copy, in the order a user sees them: GTK start-up's display connection
// (no display ends here with status 101), then the single-instance check (a second copy hands its
// launch to the running one and exits with status 0). Only the copy that goes on loads the rest
// of the program, so a second launch never pays for loading GTK's widgets or the web engine.
#pragma once

#include <functional>
#include <string_view>

#include "base/result.h"
#include "launch/owner_start.h"

namespace zelvora {

// Finds and loads the rest of the program; a failure is the fatal diagnostic's text.
using ProgramLoader = std::function<Result<ProgramMain>()>;

// `identifier` names the program on the session bus. Never returns: the process ends inside,
// in the program, after a handoff (status 0), or with a fatal diagnostic (status 101).
[[noreturn]] void start_up(int argc, char** argv, std::string_view identifier,
                           const ProgramLoader& load_program);

}  // namespace zelvora
