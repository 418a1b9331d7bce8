/*
 * Converts between GDK pixbufs and RgbaImage, a packed 8-bit RGBA buffer of width × height × 4
 * bytes. decode_png feeds the PNG bytes through a GdkPixbufLoader, adds an alpha channel and
 * copies the rows without their padding. to_pixbuf goes the other way: one form copies the pixels
 * into GBytes, and the other points the pixbuf at a shared image's own buffer and keeps that image
 * alive until GDK releases it. check_size guards both forms, so GDK never reads past the buffer.
 */
#include "shell/pixbuf.h"

#include <cstring>
#include <string>

namespace zelvora {
namespace {

RgbaImage copy_pixels(GdkPixbuf* rgba) {
  RgbaImage image;
  image.width = gdk_pixbuf_get_width(rgba);
  image.height = gdk_pixbuf_get_height(rgba);
  // The pixbuf's rowstride may be wider than width × 4, so rows are copied one at a time. For
  // example, a 3-pixel row is 12 bytes in the image, whatever the stride. The 4 bytes per pixel
  // hold because the caller passes the result of gdk_pixbuf_add_alpha.
  const std::size_t row_bytes = std::size_t(image.width) * 4;
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* source = gdk_pixbuf_read_pixels(rgba);
  image.pixels.resize(row_bytes * std::size_t(image.height));
  for (int row = 0; row < image.height; ++row) {
    std::memcpy(image.pixels.data() + row_bytes * row, source + std::size_t(stride) * row,
                row_bytes);
  }
  return image;
}

Status check_size(const RgbaImage& image) {
  // The pixels must be tightly packed, so a 2×3 image needs exactly 24 bytes. A zero or negative
  // side is rejected before GDK sees it.
  const std::size_t expected = std::size_t(image.width) * std::size_t(image.height) * 4;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != expected) {
    return Failure{"invalid icon image: " + std::to_string(image.width) + "x" +
                   std::to_string(image.height) + " with " + std::to_string(image.pixels.size()) +
                   " bytes"};
  }
  return Ok{};
}

// This is GDK's destroy notify for the shared pixbuf. Deleting the heap shared_ptr drops the
// pixbuf's hold on the image.
void release_shared_image(guchar*, gpointer holder) {
  delete static_cast<std::shared_ptr<const RgbaImage>*>(holder);
}

}  // namespace

Result<RgbaImage> decode_png(const void* data, std::size_t size) {
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader)
    return Failure{"no PNG decoder is available"};
  GErrorSlot error;
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), static_cast<const guchar*>(data), size, error.out());
  // Closing is required even after a failed write; its own error only matters when writing worked.
  GErrorSlot close_error;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), close_error.out());
  if (!written)
    return Failure{std::string("cannot decode PNG: ") + error.message()};
  if (!closed)
    return Failure{std::string("cannot decode PNG: ") + close_error.message()};
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The loader keeps ownership of `decoded`. Both gdk_pixbuf_add_alpha and the 4-byte pixels in
  // copy_pixels need 8 bits per sample.
  if (!decoded || gdk_pixbuf_get_bits_per_sample(decoded) != 8) {
    return Failure{"cannot decode PNG: not an 8-bit image"};
  }
  // This always makes a new 4-channel pixbuf. FALSE means no colour is made transparent, so an
  // image without alpha becomes fully opaque.
  auto rgba = GRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba)
    return Failure{"cannot decode PNG: out of memory"};
  return copy_pixels(rgba.get());
}

Result<GRef<GdkPixbuf>> to_pixbuf(const RgbaImage& image) {
  Status size = check_size(image);
  if (!size.ok())
    return Failure{size.error()};
  // The bytes are a copy, so the pixbuf does not depend on `image` outliving it. The stride width
  // × 4 matches the packed layout.
  GBytesPtr pixels(g_bytes_new(image.pixels.data(), image.pixels.size()));
  return GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
}

Result<GRef<GdkPixbuf>> to_pixbuf(std::shared_ptr<const RgbaImage> image) {
  Status size = check_size(*image);
  if (!size.ok())
    return Failure{size.error()};
  // The reference is taken before `image` is moved into the holder, which leaves `image` empty.
  const RgbaImage& shared = *image;
  // The holder is freed by release_shared_image when the pixbuf's last reference goes.
  auto* holder = new std::shared_ptr<const RgbaImage>(std::move(image));
  // Made over plain data rather than bytes: GTK asks for the pixels of a window's icon, and a
  // pixbuf over bytes answers that with a copy. Nothing writes to an icon's pixels.
  auto* pixels = const_cast<guint8*>(shared.pixels.data());
  return GRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, shared.width, shared.height,
                               shared.width * 4, release_shared_image, holder));
}

}  // namespace zelvora
