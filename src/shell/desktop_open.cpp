/*
 * Opens addresses with the desktop's default program, and shows a file selected in the file
 * manager over the session D-Bus, or opens its folder when that fails. show_in_file_manager builds
 * the file's URI and its folder's URI, then sends ShowItems asynchronously. A heap FolderToOpen
 * rides along as the callback's data and keeps a reference to the parent window. The callback
 * opens the folder only when no reply came. Without a session bus, the folder opens at once.
 */
#include "shell/desktop_open.h"

#include <memory>

#include "base/gobject_ptr.h"

namespace zelvora {
namespace {

// The file managers' common interface for showing a file in its folder.
constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
// After this the call fails and the folder is opened instead.
constexpr int kFileManagerTimeoutMs = 5000;

struct FolderToOpen {
  GRef<GtkWindow> parent;
  std::string folder_uri;
};

void open_folder(const FolderToOpen& folder) {
  Status opened = open_on_desktop(folder.parent.get(), folder.folder_uri);
  if (!opened.ok())
    g_printerr("folder not shown: %s\n", opened.error().c_str());
}

void on_shown_in_file_manager(GObject* bus, GAsyncResult* result, gpointer data) {
  // Takes back the object released in show_in_file_manager, so it is freed on every path.
  std::unique_ptr<FolderToOpen> folder(static_cast<FolderToOpen*>(data));
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
  if (!reply)
    open_folder(*folder);
}

}  // namespace

Status open_on_desktop(GtkWindow* parent, const std::string& uri) {
  GErrorSlot error;
  if (!gtk_show_uri_on_window(parent, uri.c_str(), gtk_get_current_event_time(), error.out()))
    return Failure{error.message()};
  return Ok{};
}

void show_in_file_manager(GtkWindow* parent, const std::string& path) {
  GCharPtr file_uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  GCharPtr folder_uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
  if (!file_uri || !folder_uri)
    return;
  // Holds its own reference to the parent, so the window lasts until the callback runs.
  auto to_open =
      std::make_unique<FolderToOpen>(FolderToOpen{GRef<GtkWindow>::ref(parent), folder_uri.get()});
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) {
    open_folder(*to_open);
    return;
  }
  // The ^as format needs a null-terminated array. The empty second argument is the startup id.
  const gchar* items[] = {file_uri.get(), nullptr};
  g_dbus_connection_call(bus.get(), kFileManagerName, kFileManagerPath, kFileManagerName,
                         "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr,
                         on_shown_in_file_manager, to_open.release());
}

}  // namespace zelvora
