/*
 * Decides whether an address may go to an outside browser. It must parse and be http or https with
 * a host; if its origin is one of the program's, neither its query nor its fragment may have a
 * parameter name containing "token".
 */
#include "rules/link_target.h"

#include <glib.h>

#include <algorithm>

#include "base/gobject_ptr.h"

namespace zelvora {
namespace {

bool same_origin(GUri* a, GUri* b) {
  return g_ascii_strcasecmp(g_uri_get_scheme(a), g_uri_get_scheme(b)) == 0 &&
         g_ascii_strcasecmp(g_uri_get_host(a), g_uri_get_host(b)) == 0 &&
         g_uri_get_port(a) == g_uri_get_port(b);
}

bool is_own(GUri* uri, const std::vector<std::string>& own_origins) {
  return std::any_of(own_origins.begin(), own_origins.end(), [uri](const std::string& own) {
    // Own origins are parsed again on every check; one that fails to parse or has no host matches
    // nothing.
    GUriPtr parsed(g_uri_parse(own.c_str(), G_URI_FLAGS_NONE, nullptr));
    return parsed && g_uri_get_host(parsed.get()) && same_origin(uri, parsed.get());
  });
}

// Any parameter whose name holds "token", escaped or not: "token", "access_token", "#/x?Token".
bool names_a_token(const char* part) {
  if (!part)
    return false;
  GCharPtr unescaped(g_uri_unescape_string(part, nullptr));
  // Unescapes and lowercases the whole part before splitting, so "%54oken=" and "Token" both
  // count. When unescaping fails, the raw text is used.
  GCharPtr lower(g_ascii_strdown(unescaped ? unescaped.get() : part, -1));
  GStrvPtr parameters(g_strsplit_set(lower.get(), "&;", -1));
  for (gchar** parameter = parameters.get(); *parameter; ++parameter) {
    std::string name(*parameter);
    name = name.substr(0, name.find('='));
    if (name.find("token") != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace

bool may_open_in_browser(const std::string& uri, const std::vector<std::string>& own_origins) {
  GUriPtr parsed(g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!parsed)
    return false;
  const char* scheme = g_uri_get_scheme(parsed.get());
  const char* host = g_uri_get_host(parsed.get());
  if (!host || !*host)
    return false;
  if (g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0)
    return false;
  // Foreign links are allowed as they are; only the program's own links are checked for tokens.
  if (!is_own(parsed.get(), own_origins))
    return true;
  return !names_a_token(g_uri_get_query(parsed.get())) &&
         !names_a_token(g_uri_get_fragment(parsed.get()));
}

}  // namespace zelvora
