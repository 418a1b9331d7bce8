// Which display GDK tries to open when the command line names none, for the diagnostic that says
// it could not.
#pragma once

#include <optional>
#include <string>

namespace zelvora {

// What GDK reads; nullptr stands for "unset".
struct DisplayInputs {
  const char* gdk_backend = nullptr;      // GDK_BACKEND: a backend, a list of them, or "*"
  const char* wayland_display = nullptr;  // WAYLAND_DISPLAY
  const char* x_display = nullptr;        // DISPLAY
};

// The displays tried, in GDK's order (Wayland before X11), each with its kind:
// "wayland-0 (Wayland), :0 (X11)".
std::string displays_tried(const DisplayInputs& inputs);

enum class DisplayKind { kX11, kWayland, kOther };

// The file of the socket through which clients reach the open display named `name` (as the
// display reports it), or nothing when it has no file: an X display over TCP, another kind.
std::optional<std::string> display_socket_file(DisplayKind kind, const std::string& name,
                                               const std::string& runtime_dir);

}  // namespace zelvora
