// Request path rules of the embedded-content scheme: plain string functions, no GTK.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

// The scheme word and host under which the carried front-end is served. The shell page's start
// rule tests for the same word (config/stand.json keeps both in one place for the web build).
inline constexpr const char* kAppScheme = "zelvora";
inline constexpr const char* kAppOrigin = "zelvora://localhost";

// Replaces every "%XY" (two hex digits) with its byte; a "%" not followed by two hex digits is kept
// as it is, so a malformed request still names some path instead of failing.
std::string percent_decode(std::string_view text);

// Turns a request URI into a table path: cut at "?" or "#", strip the origin, drop one trailing
// "/", percent-decode (invalid UTF-8 becomes U+FFFD), then "index.html" for an empty path or the
// path without one leading "/". The result is only ever compared with table keys, never used to
// reach a file, so ".." segments need no special treatment.
std::string request_path(std::string_view uri);

// The table keys to try for a path, first hit wins: the path, the path with ".html", the path's
// "/index.html", and finally "/index.html" so that unknown routes get the shell page.
std::vector<std::string> candidate_keys(std::string_view path);

}  // namespace zelvora
