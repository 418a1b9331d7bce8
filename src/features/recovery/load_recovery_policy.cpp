#include "features/recovery/load_recovery_policy.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace zelvora {
namespace {

// The fragment never reaches the server, so it does not make another address.
std::string without_fragment(const std::string& uri) {
  return uri.substr(0, uri.find('#'));
}

bool is_network_failure(const GError* error) {
  if (!error)
    return false;
  if (error->domain == WEBKIT_NETWORK_ERROR)
    return error->code != WEBKIT_NETWORK_ERROR_CANCELLED;
  if (error->domain == G_IO_ERROR)
    return error->code != G_IO_ERROR_CANCELLED;
  return error->domain == G_RESOLVER_ERROR;
}

}  // namespace

bool is_unreachable_start(const std::string& failed_uri, const std::string& start_uri,
                          const GError* error) {
  return is_network_failure(error) && without_fragment(failed_uri) == without_fragment(start_uri);
}

}  // namespace zelvora
