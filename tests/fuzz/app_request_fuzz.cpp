// libFuzzer target: any request URI must get an answer without a crash or sanitizer report,
// and, with "/index.html" in the table, always a 200 answer holding one of the table's files.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "../unit/app_scheme_fixture.h"
#include "rules/app_scheme_answer.h"
#include "rules/request_path.h"

namespace {

const zelvora::AssetTable& assets() {
  static const zelvora::AssetTable table = zelvora::fixture_assets();
  return table;
}

const std::set<std::string>& served_bodies() {
  static const std::set<std::string> bodies = [] {
    std::set<std::string> all;
    for (const auto& entry : assets().entries())
      all.insert(*zelvora::brotli_decompress(entry.second));
    return all;
  }();
  return bodies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string uri(reinterpret_cast<const char*>(data), size);

  const std::string path = zelvora::request_path(uri);
  if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr))
    abort();  // the path must be valid UTF-8 without NUL bytes

  const zelvora::SchemeAnswer answer = zelvora::answer_app_request(assets(), uri);
  if (answer.status != 200 || served_bodies().count(answer.body) == 0)
    abort();
  return 0;
}
