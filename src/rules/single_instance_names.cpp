/*
 * Builds the bus name, object path and session bus address that the single-instance handoff uses,
 * from the application identifier and the environment values passed in.
 */
#include "rules/single_instance_names.h"

#include <algorithm>

#include <gio/gio.h>

#include "base/gobject_ptr.h"

namespace zelvora {

namespace {

// Takes ownership of a GLib string so that it is freed, and turns null into an empty string.
std::string take_gchar(gchar* text) {
  GCharPtr owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

std::string unix_path_address(const std::string& socket_path) {
  return "unix:path=" + take_gchar(g_dbus_address_escape_value(socket_path.c_str()));
}

}  // namespace

std::string single_instance_bus_name(const std::string& identifier) {
  return identifier + ".SingleInstance";
}

std::string single_instance_object_path(const std::string& bus_name) {
  std::string path = bus_name;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  // A leading "." has already become the leading "/", so nothing is inserted then; an empty name
  // gives "/".
  if (path.empty() || path.front() != '/')
    path.insert(path.begin(), '/');
  return path;
}

std::string session_bus_address(const std::optional<std::string>& dbus_session_bus_address,
                                const std::optional<std::string>& xdg_runtime_dir, unsigned uid) {
  // A variable that is set but empty is returned as it is; only an absent one falls through.
  if (dbus_session_bus_address)
    return *dbus_session_bus_address;
  if (xdg_runtime_dir)
    return unix_path_address(*xdg_runtime_dir + "/bus");
  return unix_path_address("/run/user/" + std::to_string(uid) + "/bus");
}

}  // namespace zelvora
