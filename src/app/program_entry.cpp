// The program library's one exported symbol, called by the executable once this copy owns the
// single-instance name (launch/program_library.cpp). Everything else in the library stays hidden.
#include <type_traits>

#include "app/run.h"

extern "C" __attribute__((visibility("default"))) void zelvora_program_main_v1(
    zelvora::OwnerStart* start) {
  zelvora::run_owner(std::move(*start),
                     [page = zelvora::product_start_page()](zelvora::Application& app) {
                       return zelvora::setup_app(app, page);
                     });
}

static_assert(std::is_same_v<decltype(&zelvora_program_main_v1), zelvora::ProgramEntry>,
              "the entry differs from what the executable calls");
