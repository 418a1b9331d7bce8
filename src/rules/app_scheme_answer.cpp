/*
 * Answers one embedded-scheme request by turning the URI into a table path, trying its candidate
 * keys in order and decompressing the first asset found. Any failure becomes status 500 with a
 * plain-text reason.
 */
#include "rules/app_scheme_answer.h"

#include "rules/request_path.h"

namespace zelvora {
namespace {

SchemeAnswer error_answer(std::string message) {
  return SchemeAnswer{500, "text/plain", std::move(message)};
}

}  // namespace

SchemeAnswer answer_app_request(const AssetTable& assets, std::string_view uri) {
  for (const std::string& key : candidate_keys(request_path(uri))) {
    const std::string_view* stored = assets.find(key);
    if (!stored)
      continue;
    std::optional<std::string> body = brotli_decompress(*stored);
    // A corrupt hit ends the search at once instead of falling through to later candidates.
    if (!body)
      return error_answer("embedded asset " + key + " could not be decompressed");
    return SchemeAnswer{200, std::string(mime_type_for(key)), std::move(*body)};
  }
  // The last candidate is "/index.html", so reaching here means even the shell page is absent.
  return error_answer("embedded asset not found: /index.html");
}

}  // namespace zelvora
