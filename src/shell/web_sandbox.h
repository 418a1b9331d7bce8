// WebKit's web-process sandbox: on wherever it can start, and a plain line where it cannot.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "base/result.h"
#include "rules/web_sandbox_rule.h"

namespace zelvora {

// The facts of this process and machine: the switches, the programs, the kernel's settings, and
// the folders and the display socket the sandbox is started with (`data_dir`: the web data
// folder, when the web context has one).
SandboxFacts read_sandbox_facts(const std::optional<std::string>& data_dir = std::nullopt);

// Starts bubblewrap once with the namespaces and mounts a web process needs; a failure carries
// what bubblewrap said. Costs a process, so only undecided facts lead here.
Status probe_bubblewrap(const char* bubblewrap);

// Must run before the context starts its first web process. Where the sandbox cannot start,
// writes "web sandbox unavailable: <reason>" on standard error and runs web content without it,
// so the program still opens.
void enable_web_sandbox_where_possible(WebKitWebContext* context,
                                       const std::optional<std::string>& data_dir);

}  // namespace zelvora
