// The carried front-end: brotli-compressed files keyed by absolute path ("/index.html"),
// read-only once built, so any thread may read it without a lock.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// Where the build places the compressed files among the program's GResources.
inline constexpr const char* kEmbeddedAssetsResourcePath = "/ru/zelvora/desktop/frontend";

class AssetTable {
 public:
  using Entries = std::map<std::string, std::string, std::less<>>;

  AssetTable() = default;
  explicit AssetTable(Entries compressed_by_key) : entries_(std::move(compressed_by_key)) {}

  // The stored (compressed) bytes for a key such as "/index.html", or null when absent.
  const std::string* find(std::string_view key) const;
  const Entries& entries() const { return entries_; }

 private:
  Entries entries_;
};

// Reads every file under `resource_path` from the program's registered GResources; keys are the
// paths below it. A program built without the front-end gets an empty table (every request then
// gets the error answer), which keeps test programs that link only the core library working.
AssetTable load_embedded_assets(const char* resource_path = kEmbeddedAssetsResourcePath);

// Decompresses a whole brotli stream; nothing when the data is corrupt or truncated.
std::optional<std::string> brotli_decompress(std::string_view compressed);

// The "Content-Type" for a key, chosen by its file extension.
std::string_view mime_type_for(std::string_view key);

}  // namespace zelvora
