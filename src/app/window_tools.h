// What a user of the main window reaches by key and context menu: find, zoom, reload, spelling,
// close and quit (see the README's "Keys and context menu").
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "shell/application.h"

namespace zelvora {

// Reloads the window's page as the program's own retry does, bypassing the cache on request.
using ReloadPage = std::function<void(bool bypass_cache)>;

// Attaches the tools to `window` for the application's life.
void attach_window_tools(Application& app, Window& window, ReloadPage reload);

}  // namespace zelvora
