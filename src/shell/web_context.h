// The web context every web view of the shell shares: where website data and cookies live.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "base/gobject_ptr.h"
#include "base/result.h"

namespace zelvora {

inline constexpr const char* kCookiesFileName = "cookies";

// With a data dir: creates it if needed and keeps data, cache and the text cookie file there.
// Without one: WebKit's own default locations.
// Web content runs in WebKit's sandbox wherever that can start.
Result<GRef<WebKitWebContext>> create_web_context(const std::optional<std::string>& data_dir);

}  // namespace zelvora
