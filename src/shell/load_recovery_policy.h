// Which failed loads of the main window are the shell page failing, and how.
#pragma once

#include <glib.h>

#include <string>

namespace zelvora {

// True when `uri` is the start address; the fragment never reaches the server, so it does not
// make another address.
bool is_start_address(const std::string& uri, const std::string& start_uri);

// True when `uri` has the start address's scheme, host and port: the only documents the main
// frame shows besides the program's own pages (which take the start address as their base).
bool is_start_origin(const std::string& uri, const std::string& start_uri);

// An answer of the gateway that is not the page: an error status.
bool is_error_status(guint status);

enum class ShellLoadFailure {
  // Cancelled (the user or the page went elsewhere) or refused by a policy decision.
  kLeftToEngine,
  // Nothing came back: refused, cut, timed out, unknown host.
  kNoAnswer,
  // Something came back that is not a page: redirects without end.
  kRedirectLoop,
};

// How a failed load of the shell page is answered. `redirects` is how many times the load was
// redirected before it failed.
ShellLoadFailure classify_shell_load_failure(const GError* error, int redirects);

}  // namespace zelvora
