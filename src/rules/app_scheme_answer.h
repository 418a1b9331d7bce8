// What the embedded-content scheme answers for one request URI; plain C++, no WebKit, so it can
// run on any thread and be tested as a table.
#pragma once

#include <string>
#include <string_view>

#include "rules/assets.h"

namespace zelvora {

struct SchemeAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
};

// Finds the asset for `uri` with the fall-backs down to "/index.html" and decompresses it.
// Status 500 with a plain-text reason when not even "/index.html" exists or the stored bytes
// cannot be decompressed.
SchemeAnswer answer_app_request(const AssetTable& assets, std::string_view uri);

}  // namespace zelvora
