// What a user of the main window reaches by key, mouse button and context menu: find, zoom,
// reload, back and forward in the page's frame, links opened in the desktop's browser, print,
// full screen, spelling, close and quit, and the window's notices (see the README's "Keys and
// context menu").
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/application.h"

namespace zelvora {

// Reloads the window's page as the program's own retry does, bypassing the cache on request.
using ReloadPage = std::function<void(bool bypass_cache)>;

struct WindowToolsSpec {
  ReloadPage reload;
  // Addresses of the program's own pages, whose links carrying a token never leave the program.
  std::vector<std::string> own_origins;
};

class WindowTools {
 public:
  virtual ~WindowTools() = default;
  // Tells the user that a download was saved at `path`, with ways to open it.
  virtual void announce_saved(const std::string& path) = 0;
};

// Attaches the tools to `window` for the application's life. They watch the page's documents
// and answer the clicks that open links elsewhere before the page's owner sees them: attach them
// before the page's owner and its first load.
std::shared_ptr<WindowTools> attach_window_tools(Application& app, Window& window,
                                                 WindowToolsSpec spec);

}  // namespace zelvora
