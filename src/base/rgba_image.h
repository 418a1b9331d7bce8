// Images as 8-bit RGBA pixels, rows top to bottom, no padding.
#pragma once

#include <cstdint>
#include <vector>

namespace zelvora {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

}  // namespace zelvora
