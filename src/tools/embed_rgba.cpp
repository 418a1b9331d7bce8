// Build step: decodes a PNG and writes a header holding its raw RGBA pixels.
// Usage: embed_rgba INPUT.png OUTPUT.h NAME
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/pixbuf.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: embed_rgba INPUT.png OUTPUT.h NAME\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  std::vector<char> png((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  auto image = zelvora::decode_png(png.data(), png.size());
  if (!input.good() && !input.eof()) {
    std::cerr << "embed_rgba: cannot read " << argv[1] << "\n";
    return 1;
  }
  if (!image.ok()) {
    std::cerr << "embed_rgba: " << argv[1] << ": " << image.error() << "\n";
    return 1;
  }
  const std::string name = argv[3];
  std::ofstream output(argv[2]);
  output << "// Generated from " << argv[1] << " by embed_rgba; do not edit.\n#pragma once\n\n"
         << "namespace zelvora {\n\n"
         << "inline constexpr int k" << name << "Width = " << image.value().width << ";\n"
         << "inline constexpr int k" << name << "Height = " << image.value().height << ";\n"
         << "inline constexpr unsigned char k" << name << "Rgba[] = {";
  int column = 0;
  for (unsigned char byte : image.value().pixels) {
    output << (column++ % 16 == 0 ? "\n    " : " ") << int(byte) << ",";
  }
  output << "\n};\n\n}  // namespace zelvora\n";
  return output.good() ? 0 : 1;
}
