// The executable: GIO, and GDK (the display part of GTK) loaded at run time. Its first steps
// decide whether this copy runs at all; only then is the rest of the program, linked against
// GTK's widgets and the web engine, loaded from its library.
#include "app/identity.h"
#include "launch/program_library.h"
#include "launch/start_up.h"

namespace zelvora {
namespace {

[[noreturn]] void run(int argc, char** argv) {
  start_up(argc, argv, identity::kIdentifier, load_program_library);
}

}  // namespace
}  // namespace zelvora

int main(int argc, char** argv) {
  zelvora::run(argc, argv);
}
