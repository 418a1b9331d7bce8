// What the copy that owns the single-instance name hands to the rest of the program, which it
// loads only then. The executable and the program library are built together from one tree, so
// this record crosses between them as it is; the entry's name carries a version that changes
// whenever the record does, so a library from another build is refused instead of misread.
#pragma once

#include <functional>
#include <memory>

#include "features/single_instance/single_instance.h"
#include "launch/handoff_relay.h"

namespace zelvora {

struct OwnerStart {
  int argc = 0;
  char** argv = nullptr;
  // Held for the life of the process; empty when no session bus could be used.
  std::unique_ptr<InstanceLock> lock;
  // Second launches arrive here once the program has set its handler.
  std::shared_ptr<HandoffRelay> relay;
};

// Runs the program and ends the process; it never returns.
using ProgramMain = std::function<void(OwnerStart)>;

// The program library's entry: extern "C" void zelvora_program_main_v1(OwnerStart*).
inline constexpr const char* kProgramEntrySymbol = "zelvora_program_main_v1";
using ProgramEntry = void (*)(OwnerStart*);

}  // namespace zelvora
