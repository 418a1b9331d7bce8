/*
 * Pure tests over addresses, HTTP statuses and GErrors that tell the page supervisor what a failed
 * load means. Addresses are compared without their fragments. Origins are compared by scheme and
 * host, ignoring case, and by port exactly.
 */
#include "shell/load_recovery_policy.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"

namespace zelvora {
namespace {

std::string without_fragment(const std::string& uri) {
  return uri.substr(0, uri.find('#'));
}

// A page is redirected a few times at most; the engine gives up after twenty.
constexpr int kRedirectsOfALoop = 10;

bool is_cancelled(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

bool is_network_failure(const GError* error) {
  return error->domain == WEBKIT_NETWORK_ERROR || error->domain == G_IO_ERROR ||
         error->domain == G_RESOLVER_ERROR || error->domain == G_TLS_ERROR;
}

}  // namespace

bool is_start_address(const std::string& uri, const std::string& start_uri) {
  return without_fragment(uri) == without_fragment(start_uri);
}

bool is_start_origin(const std::string& uri, const std::string& start_uri) {
  GUriPtr page(g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr));
  GUriPtr start(g_uri_parse(start_uri.c_str(), G_URI_FLAGS_NONE, nullptr));
  // An address without a host, such as about:blank or data:, never matches, not even itself.
  if (!page || !start || !g_uri_get_host(page.get()) || !g_uri_get_host(start.get()))
    return false;
  return g_ascii_strcasecmp(g_uri_get_scheme(page.get()), g_uri_get_scheme(start.get())) == 0 &&
         g_ascii_strcasecmp(g_uri_get_host(page.get()), g_uri_get_host(start.get())) == 0 &&
         g_uri_get_port(page.get()) == g_uri_get_port(start.get());
}

bool is_error_status(guint status) {
  // 404 and 500 count as errors; 3xx and below do not.
  return status >= 400;
}

ShellLoadFailure classify_shell_load_failure(const GError* error, int redirects) {
  // Cancellations and policy refusals come first, so they are never read as a loop or an outage.
  if (!error || is_cancelled(error) || error->domain == WEBKIT_POLICY_ERROR)
    return ShellLoadFailure::kLeftToEngine;
  // Checked before the error domains: ten redirects that end in an I/O error count as a loop.
  if (redirects >= kRedirectsOfALoop)
    return ShellLoadFailure::kRedirectLoop;
  if (is_network_failure(error))
    return ShellLoadFailure::kNoAnswer;
  return ShellLoadFailure::kLeftToEngine;
}

}  // namespace zelvora
