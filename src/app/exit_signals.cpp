#include "app/exit_signals.h"

#include <glib-unix.h>

#include <csignal>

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

}  // namespace

ComponentInit ExitSignalsComponent::init(Application& app) {
  interrupt_ = watch_signal(SIGINT, app);
  terminate_ = watch_signal(SIGTERM, app);
  return ComponentInit::proceed();
}

}  // namespace zelvora
