// Typed GLib callbacks with owners.
//
// Handlers are plain functions whose parameters are the signal's real types, the last one the
// user data; as_callback() is the one place where they are cast to GCallback. A SignalConnection
// or an OwnedSource removes its handler or source when it goes away, so no callback outlives the
// data it was given.
#pragma once

#include <glib-object.h>

#include <utility>

#include "gobject_ptr.h"

namespace zelvora {

template <typename Return, typename... Args>
GCallback as_callback(Return (*handler)(Args...)) {
  return reinterpret_cast<GCallback>(handler);
}

class SignalConnection {
 public:
  SignalConnection() = default;
  template <typename Return, typename... Args>
  SignalConnection(gpointer instance, const char* signal, Return (*handler)(Args...), gpointer data)
      : instance_(GRef<GObject>::ref(G_OBJECT(instance))),
        id_(g_signal_connect(instance, signal, as_callback(handler), data)) {}

  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    disconnect();
    instance_ = std::move(other.instance_);
    id_ = std::exchange(other.id_, 0);
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    // A disposed object has already dropped its handlers.
    if (id_ && g_signal_handler_is_connected(instance_.get(), id_)) {
      g_signal_handler_disconnect(instance_.get(), id_);
    }
    id_ = 0;
    instance_.reset();
  }

 private:
  GRef<GObject> instance_;
  gulong id_ = 0;
};

// Owns an attached GSource; destroying the owner removes the source if it is still pending.
class OwnedSource {
 public:
  OwnedSource() = default;
  explicit OwnedSource(GSource* attached) : source_(attached) {}
  OwnedSource(OwnedSource&& other) noexcept : source_(std::exchange(other.source_, nullptr)) {}
  OwnedSource& operator=(OwnedSource&& other) noexcept {
    reset();
    source_ = std::exchange(other.source_, nullptr);
    return *this;
  }
  ~OwnedSource() { reset(); }

  void reset() {
    if (GSource* source = std::exchange(source_, nullptr)) {
      g_source_destroy(source);
      g_source_unref(source);
    }
  }

 private:
  GSource* source_ = nullptr;
};

}  // namespace zelvora
