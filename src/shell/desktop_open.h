// Hands an address or a file to the desktop's own programs: its default browser, the default
// program for a kind of file, its file manager.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "base/result.h"

namespace zelvora {

// Opens `uri` with the desktop's default program for it, as a launch from `parent`.
Status open_on_desktop(GtkWindow* parent, const std::string& uri);

// Shows the file at `path` selected in the desktop's file manager; where no file manager answers
// for that, opens the folder holding it.
void show_in_file_manager(GtkWindow* parent, const std::string& path);

}  // namespace zelvora
