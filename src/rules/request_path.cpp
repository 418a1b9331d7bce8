/*
 * String rules that map an embedded-scheme URI to asset-table keys: percent-decoding, stripping
 * the origin and slashes, and listing the fallback keys to try.
 */
#include "rules/request_path.h"

#include "base/utf8.h"

namespace zelvora {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the "%", so a trailing "%4" or an invalid "%G1" is copied
    // literally.
    const bool escape = text[i] == '%' && i + 2 < text.size();
    const int high = escape ? hex_value(text[i + 1]) : -1;
    const int low = escape ? hex_value(text[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      // For example, "%2F" gives 2*16+15 = 47, a "/" byte, so a decoded slash becomes part of the
      // path.
      decoded.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

std::string request_path(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  // Only this exact origin text is stripped; a URI with another host keeps its full text and so
  // falls back to "/index.html".
  if (starts_with(uri, kAppOrigin))
    uri.remove_prefix(std::string_view(kAppOrigin).size());
  if (!uri.empty() && uri.back() == '/')
    uri.remove_suffix(1);

  std::string path = to_valid_utf8(percent_decode(uri));
  if (path.empty())
    return "index.html";
  if (path.front() == '/')
    path.erase(0, 1);
  return path;
}

std::vector<std::string> candidate_keys(std::string_view path) {
  const std::string key = "/" + std::string(path);
  return {key, key + ".html", key + "/index.html", "/index.html"};
}

}  // namespace zelvora
