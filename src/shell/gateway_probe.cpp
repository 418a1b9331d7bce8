#include "shell/gateway_probe.h"

#include <utility>

namespace zelvora {

GatewayProbe::GatewayProbe(std::string url, guint interval_seconds, std::function<void()> on_answer)
    : url_(std::move(url)),
      interval_seconds_(interval_seconds),
      on_answer_(std::move(on_answer)),
      client_(GRef<GSocketClient>::adopt(g_socket_client_new())) {
  // An attempt never outlasts the pause between two, so attempts cannot overlap.
  g_socket_client_set_timeout(client_.get(), interval_seconds_);
  // A proxy would accept the knock for any address, gateway up or not.
  g_socket_client_set_enable_proxy(client_.get(), FALSE);
}

GatewayProbe::~GatewayProbe() {
  stop();
}

void GatewayProbe::start() {
  if (active_)
    return;
  active_ = true;
  timer_ =
      attach_timer(g_timeout_source_new_seconds(interval_seconds_), &GatewayProbe::on_tick, this);
}

void GatewayProbe::stop() {
  active_ = false;
  timer_.reset();
  if (GRef<GCancellable> attempt = std::exchange(in_flight_, nullptr))
    g_cancellable_cancel(attempt.get());
}

gboolean GatewayProbe::on_tick(gpointer data) {
  auto* self = static_cast<GatewayProbe*>(data);
  if (self->in_flight_)
    return G_SOURCE_CONTINUE;
  self->in_flight_ = GRef<GCancellable>::adopt(g_cancellable_new());
  g_socket_client_connect_to_uri_async(self->client_.get(), self->url_.c_str(), 80,
                                       self->in_flight_.get(), &GatewayProbe::on_connected, self);
  return G_SOURCE_CONTINUE;
}

void GatewayProbe::on_connected(GObject* client, GAsyncResult* result, gpointer data) {
  GErrorSlot error;
  auto connection = GRef<GSocketConnection>::adopt(
      g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(client), result, error.out()));
  // A cancelled attempt belongs to a probe that was stopped, possibly already destroyed.
  if (!connection && g_error_matches(error.take().get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return;
  auto* self = static_cast<GatewayProbe*>(data);
  self->in_flight_.reset();
  if (!connection)
    return;
  g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
  self->stop();
  self->on_answer_();
}

}  // namespace zelvora
