// Which addresses the program hands to the desktop's default browser when the user asks.
#pragma once

#include <string>
#include <vector>

namespace zelvora {

// True for a web address (http or https, with a host) that is not a link of the program's own
// pages carrying a token in its query or fragment: such a link holds the user's session, and a
// browser would keep it in its history and hand it on. `own_origins` are addresses whose scheme,
// host and port are the program's own.
bool may_open_in_browser(const std::string& uri, const std::vector<std::string>& own_origins);

}  // namespace zelvora
