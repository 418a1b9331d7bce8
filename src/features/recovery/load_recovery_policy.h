// Which failed loads of the main window mean "the gateway does not answer".
#pragma once

#include <glib.h>

#include <string>

namespace zelvora {

// True for a network failure of the start address itself. A cancelled load (the user or the
// page went elsewhere), a refused policy decision and failures of any other address are left
// to the engine.
bool is_unreachable_start(const std::string& failed_uri, const std::string& start_uri,
                          const GError* error);

}  // namespace zelvora
