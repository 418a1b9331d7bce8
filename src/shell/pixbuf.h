// RGBA images to and from GDK's pixbufs.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <memory>

#include "base/gobject_ptr.h"
#include "base/result.h"
#include "base/rgba_image.h"

namespace zelvora {

// Decodes PNG bytes; images without an alpha channel get an opaque one.
Result<RgbaImage> decode_png(const void* data, std::size_t size);

// A pixbuf holding its own copy of the pixels.
Result<GRef<GdkPixbuf>> to_pixbuf(const RgbaImage& image);

// A pixbuf sharing the image's pixels, for an image that others keep too: no copy is made, and
// the image lives at least as long as the pixbuf.
Result<GRef<GdkPixbuf>> to_pixbuf(std::shared_ptr<const RgbaImage> image);

}  // namespace zelvora
