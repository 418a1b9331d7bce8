// Images as 8-bit RGBA pixels, rows top to bottom, no padding.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "gobject_ptr.h"
#include "result.h"

namespace zelvora {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

// Decodes PNG bytes; images without an alpha channel get an opaque one.
Result<RgbaImage> decode_png(const void* data, std::size_t size);

// A pixbuf holding its own copy of the pixels.
Result<GRef<GdkPixbuf>> to_pixbuf(const RgbaImage& image);

}  // namespace zelvora
