// The application context: everything fixed at build time that the shell reads at run time.
// Assembled once during start-up and read-only afterwards, so any thread may read it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "assets.h"
#include "result.h"
#include "rgba_image.h"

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
