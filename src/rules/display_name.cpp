/*
 * Works out which displays GDK would try from its environment variables, for an error message, and
 * maps an open display's name to its socket file. GDK_BACKEND is split on commas, and each entry
 * adds the Wayland or X11 description in the order asked, with duplicates dropped.
 */
#include "rules/display_name.h"

#include <sstream>
#include <vector>

namespace zelvora {
namespace {

bool set(const char* value) {
  return value && *value;
}

std::vector<std::string> backends_asked(const char* gdk_backend) {
  if (!set(gdk_backend))
    return {"*"};
  std::vector<std::string> asked;
  std::istringstream list(gdk_backend);
  for (std::string backend; std::getline(list, backend, ',');)
    asked.push_back(backend);
  return asked;
}

}  // namespace

std::string displays_tried(const DisplayInputs& inputs) {
  // The Wayland library's own default socket name.
  const std::string wayland =
      std::string(set(inputs.wayland_display) ? inputs.wayland_display : "wayland-0") +
      " (Wayland)";
  const std::string x11 = set(inputs.x_display) ? std::string(inputs.x_display) + " (X11)"
                                                : "no X11 display (DISPLAY is not set)";
  std::vector<std::string> tried;
  auto add = [&tried](const std::string& display) {
    for (const std::string& known : tried)
      if (known == display)
        return;
    tried.push_back(display);
  };
  // Unknown backend names add nothing. "x11,wayland" lists X11 first, and "*,x11" adds nothing new
  // after the wildcard.
  for (const std::string& backend : backends_asked(inputs.gdk_backend)) {
    if (backend == "*") {
      add(wayland);
      add(x11);
    } else if (backend == "wayland") {
      add(wayland);
    } else if (backend == "x11") {
      add(x11);
    }
  }
  // Only reachable when GDK_BACKEND is set, since unset or empty yields "*", so the pointer is not
  // null here.
  if (tried.empty())
    return "none (GDK_BACKEND=" + std::string(inputs.gdk_backend) + ")";
  std::string text;
  for (const std::string& display : tried)
    text += (text.empty() ? "" : ", ") + display;
  return text;
}

std::optional<std::string> display_socket_file(DisplayKind kind, const std::string& name,
                                               const std::string& runtime_dir) {
  if (kind == DisplayKind::kWayland) {
    if (name.empty())
      return std::nullopt;
    // A relative Wayland name lives in the runtime directory: "wayland-1" with "/run/user/1000"
    // gives "/run/user/1000/wayland-1".
    return name.front() == '/' ? name : runtime_dir + "/" + name;
  }
  if (kind != DisplayKind::kX11 || name.size() < 2 || name.front() != ':')
    return std::nullopt;
  // ":<display>[.<screen>]"; the socket is the display's alone.
  const std::string number = name.substr(1, name.find('.') - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return "/tmp/.X11-unix/X" + number;
}

}  // namespace zelvora
