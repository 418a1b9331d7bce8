// The program once its first steps are done (launch/start_up.h): puts the shell together in order
// and runs its loop. The executable loads it from the program library (program_entry.cpp); test
// hosts link it and go through the same first steps (run_with_setup).
#pragma once

#include <cstddef>
#include <functional>

#include "app/app_context.h"
#include "app/setup.h"
#include "launch/owner_start.h"

namespace zelvora {

// Runs the program in the copy that goes on after the single-instance check; the process ends
// inside, with the loop's exit status or a fatal status.
[[noreturn]] void run_owner(OwnerStart start, Application::SetupHook setup);

// The whole start-up with the program linked in and another start page: for test hosts only,
// the program itself always opens the gateway's page.
[[noreturn]] void run_with_start_page(int argc, char** argv, StartPage page);

// The same with another setup step: for test hosts only, which wrap setup_app().
[[noreturn]] void run_with_setup(int argc, char** argv, Application::SetupHook setup);

// Assembles the context on a thread of its own with a `stack_size` stack; ends the process
// with status 101 when that thread cannot start or the assembly fails.
AppContext assemble_context_or_exit(const std::function<Result<AppContext>()>& assemble,
                                    std::size_t stack_size);

}  // namespace zelvora
