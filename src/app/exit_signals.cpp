#include "app/exit_signals.h"

#include <glib-unix.h>

namespace zelvora {

namespace {

gboolean request_exit(gpointer data) {
  static_cast<Application*>(data)->exit(0);
  return G_SOURCE_CONTINUE;
}

OwnedSource watch_signal(int signal_number, Application& app) {
  GSource* source = g_unix_signal_source_new(signal_number);
  g_source_set_callback(source, request_exit, &app, nullptr);
  g_source_attach(source, nullptr);
  return OwnedSource(source);
}

// GLib cannot watch SIGQUIT; passed on as SIGTERM, it takes the same way out. raise() is safe in
// a signal handler, and needs nothing kept where the handler could reach it.
void quit_as_terminate(int) {
  raise(SIGTERM);
}

}  // namespace

ComponentInit ExitSignalsComponent::init(Application& app) {
  interrupt_ = watch_signal(SIGINT, app);
  terminate_ = watch_signal(SIGTERM, app);
  hang_up_ = watch_signal(SIGHUP, app);
  struct sigaction quit {};
  quit.sa_handler = quit_as_terminate;
  sigemptyset(&quit.sa_mask);
  quit.sa_flags = SA_RESTART;
  quit_taken_ = sigaction(SIGQUIT, &quit, &quit_before_) == 0;
  return ComponentInit::proceed();
}

ExitSignalsComponent::~ExitSignalsComponent() {
  if (quit_taken_)
    sigaction(SIGQUIT, &quit_before_, nullptr);
}

}  // namespace zelvora
