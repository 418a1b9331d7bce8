// The embedded-content scheme ("zelvora://localhost/..."), serving the carried front-end.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "rules/assets.h"

namespace zelvora {

// Registers the scheme on `context` and marks it secure. Each request is answered on a worker
// thread (lookup and decompression) and finished back on the main thread. The context keeps
// `assets` alive for as long as it can receive requests.
void register_app_scheme(WebKitWebContext* context, std::shared_ptr<const AssetTable> assets);

}  // namespace zelvora
