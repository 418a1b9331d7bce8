#include "rules/download_name.h"

namespace zelvora {

std::string safe_download_name(std::string_view suggested) {
  const size_t slash = suggested.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
  std::string name;
  for (char c : last) {
    // Control characters would show as nothing in the dialog and surprise in a terminal.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
      name += c;
  }
  if (name.empty() || name == "." || name == "..")
    return "download";
  return name;
}

}  // namespace zelvora
