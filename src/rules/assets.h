// The carried front-end: brotli-compressed files keyed by absolute path ("/index.html"),
// read-only once built, so any thread may read it without a lock.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// Where the build places the compressed files among the program's GResources.
inline constexpr const char* kEmbeddedAssetsResourcePath = "/ru/zelvora/desktop/frontend";

class AssetTable {
 public:
  // Views of the stored bytes; the table keeps alive whatever they point into.
  using Entries = std::map<std::string, std::string_view, std::less<>>;
  using Files = std::map<std::string, std::string, std::less<>>;

  AssetTable() = default;
  AssetTable(Entries compressed_by_key, std::shared_ptr<const void> storage)
      : entries_(std::move(compressed_by_key)), storage_(std::move(storage)) {}

  // A table that holds its own copy of the files, for tables built at run time.
  static AssetTable owning(Files compressed_by_key);

  // The stored (compressed) bytes for a key such as "/index.html", or null when absent.
  const std::string_view* find(std::string_view key) const;
  const Entries& entries() const { return entries_; }

 private:
  Entries entries_;
  std::shared_ptr<const void> storage_;
};

// Reads every file under `resource_path` from the program's registered GResources; keys are the
// paths below it. The table points into the resources, which stay in the program's read-only
// data, so the front-end is not copied onto the heap. A program built without the front-end gets an
// empty table (every request then gets the error answer), which keeps test programs that link only
// the core library working.
AssetTable load_embedded_assets(const char* resource_path = kEmbeddedAssetsResourcePath);

// Decompresses a whole brotli stream; nothing when the data is corrupt or truncated.
std::optional<std::string> brotli_decompress(std::string_view compressed);

// The "Content-Type" for a key, chosen by its file extension.
std::string_view mime_type_for(std::string_view key);

}  // namespace zelvora
