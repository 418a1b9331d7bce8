/*
 * Reads the start-up parts once into one AppContext. The built-in icon's pixels are copied into an
 * owned buffer, the data directory is chosen from the environment for the program's identifier,
 * and the embedded assets go into a shared read-only table.
 */
#include "app/app_context.h"

#include "app/identity.h"
#include "default_window_icon.h"
#include "rules/web_data_dir.h"

namespace zelvora {

Result<AppContext> assemble_context() {
  AppContext context;
  context.default_window_icon.width = kDefaultWindowIconWidth;
  context.default_window_icon.height = kDefaultWindowIconHeight;
  context.default_window_icon.pixels.assign(std::begin(kDefaultWindowIconRgba),
                                            std::end(kDefaultWindowIconRgba));
  context.web_data_dir = web_data_dir_from_environment(identity::kIdentifier);
  context.embedded_assets = std::make_shared<const AssetTable>(load_embedded_assets());
  return context;
}

}  // namespace zelvora
