#pragma once

#include <optional>
#include <string>

// Pure rules that turn the application identifier and the environment into the
// names and the address the single-instance handoff uses on the session bus.
namespace zelvora {

inline constexpr const char* kSingleInstanceInterface = "org.SingleInstance.DBus";
inline constexpr const char* kSingleInstanceMethod = "ExecuteCallback";

// "ru.zelvora.desktop" -> "ru.zelvora.desktop.SingleInstance". A "-" stays as it is:
// bus names allow it, object paths do not.
std::string single_instance_bus_name(const std::string& identifier);

// "a.b-c.SingleInstance" -> "/a/b_c/SingleInstance".
std::string single_instance_object_path(const std::string& bus_name);

// The session bus address: `dbus_session_bus_address` when set, else the "bus" socket
// in `xdg_runtime_dir` when set, else "/run/user/<uid>/bus". A built address has its
// path escaped, so a directory with a comma or a semicolon still makes one address.
std::string session_bus_address(const std::optional<std::string>& dbus_session_bus_address,
                                const std::optional<std::string>& xdg_runtime_dir, unsigned uid);

}  // namespace zelvora
