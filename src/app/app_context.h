// The application context: what start-up reads once (the carried front-end, the icon, the data
// folder) and hands to the shell as its parts. Read-only once assembled, so any thread may read it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/rgba_image.h"
#include "rules/assets.h"

namespace zelvora {

struct AppContext {
  // 32x32 RGBA, for windows that set no icon of their own.
  RgbaImage default_window_icon;
  // Where the web view keeps its data; unset lets WebKit pick its own default location.
  std::optional<std::string> web_data_dir;
  // The carried shell page, served under the embedded-content scheme; shared with its workers.
  std::shared_ptr<const AssetTable> embedded_assets = std::make_shared<const AssetTable>();
};

Result<AppContext> assemble_context();

}  // namespace zelvora
