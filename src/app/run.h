// Start-up and the run loop: puts the shell together in order and never returns.
#pragma once

#include <cstddef>
#include <functional>

#include "app/app_context.h"
#include "app/setup.h"

namespace zelvora {

// Runs the program; the process ends inside, with the loop's exit status or a fatal status.
[[noreturn]] void run(int argc, char** argv);

// The same with another start page: for test hosts only, the program itself always opens the
// gateway's page.
[[noreturn]] void run_with_start_page(int argc, char** argv, StartPage page);

// The same with another setup step: for test hosts only, which wrap setup_app().
[[noreturn]] void run_with_setup(int argc, char** argv, Application::SetupHook setup);

// Assembles the context on a thread of its own with a `stack_size` stack; ends the process
// with status 101 when that thread cannot start or the assembly fails.
AppContext assemble_context_or_exit(const std::function<Result<AppContext>()>& assemble,
                                    std::size_t stack_size);

}  // namespace zelvora
