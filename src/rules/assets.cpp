/*
 * Builds asset tables either from the registered GResources below a root or from a copied map,
 * then decodes and types what they hold. Entries are string views, so each table also holds a
 * shared owner of the bytes behind them: the GBytes handles or the copied map. Decompression
 * streams the whole input through one brotli decoder.
 */
#include "rules/assets.h"

#include <brotli/decode.h>
#include <gio/gio.h>

#include <memory>
#include <utility>
#include <vector>

#include "base/gobject_ptr.h"

namespace zelvora {
namespace {

// Lets unique_ptr release the decoder with the brotli library's own destroy call.
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

using ResourceData = std::vector<GBytesPtr>;

// Walks the tree depth-first, with keys starting with "/". Children ending in "/" are folders and
// are walked in turn. Other children are stored as views into their GBytes, and the GBytes go into
// `kept` so the views outlive this call. Folders and files that cannot be read are skipped
// silently.
void add_resources_below(const std::string& root, const std::string& folder,
                         AssetTable::Entries& entries, ResourceData& kept) {
  GStrvPtr children(g_resources_enumerate_children((root + folder).c_str(),
                                                   G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!children)
    return;
  for (gchar** child = children.get(); *child; ++child) {
    const std::string key = folder + *child;
    if (key.back() == '/') {
      add_resources_below(root, key, entries, kept);
      continue;
    }
    GBytesPtr data(
        g_resources_lookup_data((root + key).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    if (!data)
      continue;
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(data.get(), &size));
    entries.emplace(key, std::string_view(bytes, size));
    kept.push_back(std::move(data));
  }
}

}  // namespace

AssetTable AssetTable::owning(Files compressed_by_key) {
  // The map moves into shared ownership first, so the views made below point into the copy the
  // table keeps.
  auto files = std::make_shared<const Files>(std::move(compressed_by_key));
  Entries entries;
  for (const auto& [key, bytes] : *files)
    entries.emplace(key, bytes);
  return AssetTable(std::move(entries), std::move(files));
}

const std::string_view* AssetTable::find(std::string_view key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

AssetTable load_embedded_assets(const char* resource_path) {
  AssetTable::Entries entries;
  auto kept = std::make_shared<ResourceData>();
  add_resources_below(resource_path, "/", entries, *kept);
  return AssetTable(std::move(entries), std::move(kept));
}

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder)
    return std::nullopt;

  std::string output;
  size_t available_in = compressed.size();
  const auto* next_in = reinterpret_cast<const uint8_t*>(compressed.data());
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    const size_t written = output.size();
    // Each round adds four times the input size plus 4096 bytes of room. For example, a 10000-byte
    // input adds 44096 bytes per round until the decoder stops asking for output.
    output.resize(written + compressed.size() * 4 + 4096);
    size_t available_out = output.size() - written;
    auto* next_out = reinterpret_cast<uint8_t*>(output.data() + written);
    result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // Shrinks back to what was actually written, so the next round appends right after it.
    output.resize(output.size() - available_out);
  }
  // NEEDS_MORE_INPUT here means the stream ended early; trailing bytes mean it was not one stream.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0)
    return std::nullopt;
  return output;
}

std::string_view mime_type_for(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html"},      {".css", "text/css"},          {".js", "text/javascript"},
      {".mjs", "text/javascript"}, {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},       {".ico", "image/x-icon"},      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  };
  for (const auto& [extension, type] : types) {
    // This is a case-sensitive suffix match and the first entry wins, so "/A.PNG" gets
    // "application/octet-stream".
    if (key.size() >= extension.size() && key.substr(key.size() - extension.size()) == extension)
      return type;
  }
  return "application/octet-stream";
}

}  // namespace zelvora
