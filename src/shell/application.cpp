/*
 * run() initialises GTK with the program name only, calls each component's init in registration
 * order, then queues the setup hook at high priority and runs the main loop until exit() or fail()
 * records an outcome in ending_. Windows live in a map keyed by label and share one web context,
 * made on first use; Window calls back through dispatch_window_event and forget_window.
 * release_all() tears down in a fixed order and sets releasing_, so that teardown neither
 * dispatches events nor triggers exit.
 */
#include "shell/application.h"

#include "base/fatal.h"
#include "shell/pixbuf.h"
#include "shell/web_context.h"
#include "shell/web_view.h"

namespace zelvora {
namespace {

// Work posted to the loop is dropped once its application is gone.
struct PostedWork {
  std::weak_ptr<void> application_alive;
  std::function<void()> work;
};

// Runs on the loop's thread; returning G_SOURCE_REMOVE runs each posting at most once, and GLib
// then frees it through delete_posted_work. The weak pointer expires when the Application, the
// sole owner of alive_, is destroyed.
gboolean run_posted_work(gpointer data) {
  auto* posted = static_cast<PostedWork*>(data);
  if (!posted->application_alive.expired())
    posted->work();
  return G_SOURCE_REMOVE;
}

void delete_posted_work(gpointer data) {
  delete static_cast<PostedWork*>(data);
}

void apply_default_window_icon(const RgbaImage& image) {
  auto pixbuf = to_pixbuf(image);
  if (pixbuf.ok())
    gtk_window_set_default_icon(pixbuf.value().get());
}

}  // namespace

Application::Application() = default;

Application::~Application() {
  release_all();
}

void Application::add_component(std::unique_ptr<Component> component) {
  components_.push_back(std::move(component));
}

void Application::on_setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
}

void Application::on_window_event(WindowEventHandler handler) {
  window_event_handler_ = std::move(handler);
}

RunOutcome Application::run(ShellParts parts, const char* argv0) {
  parts_ = std::move(parts);
  // run_on_main runs work inline only on this thread; before run() main_thread_ is null, so every
  // call then posts to the loop.
  main_thread_ = g_thread_self();

  // GTK parses only the program name: the rest of the command line belongs to the program.
  char* gtk_argv_storage[] = {const_cast<char*>(argv0), nullptr};
  char** gtk_argv = gtk_argv_storage;
  int gtk_argc = 1;
  GErrorSlot error;
  if (!gtk_init_with_args(&gtk_argc, &gtk_argv, nullptr, nullptr, nullptr, error.out())) {
    return {kFatalExitStatus,
            std::string("Failed to initialize gtk backend! ") + error.message("unknown")};
  }
  apply_default_window_icon(parts_.default_window_icon);

  for (auto& component : components_) {
    // The first component that hands off or fails stops the build, and the components after it
    // never get init().
    ComponentInit init = component->init(*this);
    if (init.outcome() == ComponentInit::Outcome::kHandedOff) {
      release_all();
      return {0, std::nullopt};
    }
    if (init.outcome() == ComponentInit::Outcome::kFailed) {
      release_all();
      return {kFatalExitStatus, "running the application failed: " + init.error()};
    }
  }

  loop_.reset(g_main_loop_new(nullptr, FALSE));
  // Above every event source GTK uses, so the setup runs before any event is handled.
  GSource* setup = g_idle_source_new();
  g_source_set_priority(setup, G_PRIORITY_HIGH);
  g_source_set_callback(
      setup,
      [](gpointer data) {
        static_cast<Application*>(data)->run_setup();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(setup, nullptr);
  setup_source_ = OwnedSource(setup);
  // An exit() or fail() during component init sets ending_ while loop_ is still null, so the loop
  // is skipped rather than started with nothing to quit it.
  if (!ending_)
    g_main_loop_run(loop_.get());
  loop_.reset();

  // A loop that ended without a recorded outcome reports status 0 and no message.
  RunOutcome outcome = ending_.value_or(RunOutcome{});
  release_all();
  return outcome;
}

void Application::run_setup() {
  if (ending_ || !setup_hook_)
    return;
  // Setup runs once: what the hook holds (the start page and its script) goes when it returns.
  SetupHook hook = std::move(setup_hook_);
  setup_hook_ = nullptr;
  // The hook may call exit() or fail() itself; a later error does not replace that outcome,
  // because fail() keeps the first one.
  Status status = hook(*this);
  if (!status.ok())
    fail("Failed to setup app: error encountered during setup hook: " + status.error());
}

Result<WebKitWebContext*> Application::web_context() {
  // A failed creation leaves web_context_ empty, so the next call tries again.
  if (!web_context_) {
    auto created = create_web_context(parts_.web_data_dir);
    if (!created.ok())
      return Failure{created.error()};
    web_context_ = std::move(created.value());
    if (parts_.prepare_web_context)
      parts_.prepare_web_context(web_context_.get());
  }
  return web_context_.get();
}

Result<Window*> Application::create_window(const WindowSpec& spec) {
  // A duplicate label is refused before any GTK object is made.
  if (windows_.count(spec.label))
    return Failure{"a window labelled " + spec.label + " exists"};
  auto context = web_context();
  if (!context.ok())
    return Failure{context.error()};

  GtkWindow* gtk_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(gtk_window, spec.title.c_str());
  gtk_window_set_default_size(gtk_window, spec.inner_size.width, spec.inner_size.height);
  GdkGeometry geometry{};
  geometry.min_width = spec.min_inner_size.width;
  geometry.min_height = spec.min_inner_size.height;
  gtk_window_set_geometry_hints(gtk_window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  if (spec.icon)
    gtk_window_set_icon(gtk_window, spec.icon.get());

  GRef<WebKitWebView> view = create_web_view(context.value(), spec.user_scripts, spec.script_world,
                                             spec.controlled_by_automation);
  // A box around the view, so that bars of the window can sit beside it.
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(content), GTK_WIDGET(view.get()), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(gtk_window), content);

  // Stored under its label before it is shown or loads, so window(label) and forget_window can
  // find it from then on.
  auto window = std::make_unique<Window>(*this, spec.label, gtk_window, view.get());
  Window* created = window.get();
  windows_.emplace(spec.label, std::move(window));
  gtk_widget_show_all(GTK_WIDGET(gtk_window));
  // Without an address the window's page is its owner's to load.
  if (!spec.url.empty())
    webkit_web_view_load_uri(view.get(), spec.url.c_str());
  return created;
}

Window* Application::window(const std::string& label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

void Application::keep(std::shared_ptr<void> resource) {
  kept_.push_back(std::move(resource));
}

void Application::run_on_main(std::function<void()> work) {
  // On the main thread the work runs at once, inside the caller's stack; from any other thread it
  // is queued at default priority.
  if (g_thread_self() == main_thread_) {
    work();
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_work, new PostedWork{alive_, std::move(work)},
                  delete_posted_work);
}

void Application::exit(int status) {
  // The first outcome is kept: a later exit() or fail() only quits the loop again.
  run_on_main([this, status] {
    if (!ending_)
      ending_ = RunOutcome{status, std::nullopt};
    // Before the loop exists, as during component init, only the outcome is recorded.
    if (loop_)
      g_main_loop_quit(loop_.get());
  });
}

// Acts directly rather than through run_on_main, so, unlike exit(), it belongs on the main thread.
void Application::fail(std::string message) {
  if (!ending_)
    ending_ = RunOutcome{kFatalExitStatus, std::move(message)};
  if (loop_)
    g_main_loop_quit(loop_.get());
}

void Application::dispatch_window_event(Window& window, WindowEvent& event) {
  // During teardown, while windows are being destroyed, no event reaches the handler.
  if (window_event_handler_ && !releasing_)
    window_event_handler_(window, event);
}

void Application::forget_window(Window& window) {
  auto found = windows_.find(window.label());
  // The pointer check ignores a Window whose label now belongs to another window.
  if (found == windows_.end() || found->second.get() != &window)
    return;
  windows_.erase(found);
  // Nothing vetoes this: the last window closing ends the program.
  if (windows_.empty() && !releasing_)
    exit(0);
}

void Application::release_all() {
  // Set first, so that windows destroyed below neither reach the event handler nor trigger
  // exit(0).
  releasing_ = true;
  setup_source_.reset();
  while (!kept_.empty())
    kept_.pop_back();
  // windows_ is emptied before any Window is destroyed, so a dying Window that calls forget_window
  // finds nothing to erase.
  auto windows = std::move(windows_);
  windows_.clear();
  windows.clear();
  web_context_.reset();
  // Components go last, in reverse order of registration.
  while (!components_.empty())
    components_.pop_back();
}

}  // namespace zelvora
