// The desktop shell: one application, its windows and its event loop, over GTK 3 and WebKitGTK.
//
// How the rest of the program plugs in (everything below runs on the main thread unless said):
//
// - Components. Application::add_component() takes a Component whose init() runs once while the
//   shell is built: after GTK is initialised, before the event loop and before any window exists.
//   init() answers ComponentInit::proceed(), ComponentInit::handed_off() (another copy took over:
//   the shell releases what it holds and the process exits with status 0) or
//   ComponentInit::failed(text) (start-up fails with status 101). The application owns its
//   components until it exits and destroys them last, in reverse order of registration, so a
//   component may hold a bus name or a lock for the life of the process.
// - Setup. Application::on_setup() registers the routine that runs once at the event loop's first
//   turn, before any other event. An error ends the process with status 101.
// - Window events. Application::on_window_event() registers the handler that sees every window
//   event. A CloseRequested event can be stopped with WindowEvent::prevent_close(); otherwise the
//   window is destroyed, and when the last window is gone the application exits with status 0.
// - Windows. create_window() builds a window with its web view; window(label) finds it again.
//   Window::show/hide/unminimize/focus report whether the request could be made.
// - Resources. Application::keep() holds an object (a tray icon, say) until the application
//   exits; kept objects are released first, in reverse order.
// - Parts. Application::run() takes the product's parts (ShellParts): the default window icon,
//   where web data lives, and what to add to the shared web context (a URI scheme, say). The
//   shell knows nothing of the product beyond them.
// - Threads. Application::run_on_main() and Application::exit() may be called from any thread;
//   from another thread the work is posted to the event loop and runs there in posting order.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/result.h"
#include "base/rgba_image.h"
#include "base/signal_connection.h"
#include "shell/window.h"

namespace zelvora {

class Application;

class ComponentInit {
 public:
  enum class Outcome { kProceed, kHandedOff, kFailed };
  static ComponentInit proceed() { return ComponentInit(Outcome::kProceed, {}); }
  static ComponentInit handed_off() { return ComponentInit(Outcome::kHandedOff, {}); }
  static ComponentInit failed(std::string error) {
    return ComponentInit(Outcome::kFailed, std::move(error));
  }
  Outcome outcome() const { return outcome_; }
  const std::string& error() const { return error_; }

 private:
  ComponentInit(Outcome outcome, std::string error) : outcome_(outcome), error_(std::move(error)) {}
  Outcome outcome_;
  std::string error_;
};

class Component {
 public:
  virtual ~Component() = default;
  virtual ComponentInit init(Application& app) = 0;
};

// What the product gives the shell to run with. Read on the main thread only.
struct ShellParts {
  // 32x32 RGBA, for windows that set no icon of their own.
  RgbaImage default_window_icon;
  // Where the web views keep their data; unset lets WebKit pick its own default location.
  std::optional<std::string> web_data_dir;
  // Runs once on the shared web context as soon as it is made, before any view uses it.
  std::function<void(WebKitWebContext*)> prepare_web_context;
};

// How a run of the application ended: the exit status, and a fatal diagnostic when it failed.
struct RunOutcome {
  int status = 0;
  std::optional<std::string> fatal_message;
};

class Application {
 public:
  using SetupHook = std::function<Status(Application&)>;
  using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;

  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  void add_component(std::unique_ptr<Component> component);
  void on_setup(SetupHook hook);
  void on_window_event(WindowEventHandler handler);

  // Builds the shell (GTK with `argv0` only, the registered components) and runs the event loop.
  // Returns once the loop has ended and everything the shell held has been released.
  RunOutcome run(ShellParts parts, const char* argv0);

  Result<Window*> create_window(const WindowSpec& spec);
  Window* window(const std::string& label) const;
  // The one web context every window shares, made on first use.
  Result<WebKitWebContext*> web_context();
  // Where the web views keep their data, when the shell was given a folder.
  const std::optional<std::string>& web_data_dir() const { return parts_.web_data_dir; }
  void keep(std::shared_ptr<void> resource);

  void run_on_main(std::function<void()> work);
  void exit(int status);
  // Ends the run with status 101 and `message` as its fatal diagnostic.
  void fail(std::string message);

 private:
  friend class Window;
  void dispatch_window_event(Window& window, WindowEvent& event);
  void forget_window(Window& window);
  void run_setup();
  void release_all();

  ShellParts parts_;
  std::vector<std::unique_ptr<Component>> components_;
  SetupHook setup_hook_;
  WindowEventHandler window_event_handler_;
  std::map<std::string, std::unique_ptr<Window>> windows_;
  std::vector<std::shared_ptr<void>> kept_;
  GRef<WebKitWebContext> web_context_;
  GMainLoopPtr loop_;
  GThread* main_thread_ = nullptr;
  bool releasing_ = false;
  OwnedSource setup_source_;
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
  std::optional<RunOutcome> ending_;
};

}  // namespace zelvora
