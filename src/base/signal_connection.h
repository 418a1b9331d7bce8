// Typed GLib callbacks with owners.
//
// Handlers are plain functions whose parameters are the signal's real types, the last one the
// user data; as_callback() is the one place where they are cast to GCallback, and the connecting
// helpers refuse to compile when the data given is not what the handler's last parameter takes.
// A SignalConnection or an OwnedSource removes its handler or source when it goes away, so no
// callback outlives the data it was given.
#pragma once

#include <glib-object.h>

#include <tuple>
#include <type_traits>
#include <utility>

#include "base/gobject_ptr.h"

namespace zelvora {

template <typename Return, typename... Args>
GCallback as_callback(Return (*handler)(Args...)) {
  return reinterpret_cast<GCallback>(handler);
}

// The type of a handler's last parameter, where its user data arrives.
template <typename... Args>
using UserDataParameter = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;

// True when a handler whose parameters are `Args` may be given a `Data*`: its last parameter is
// that pointer type (const or not) or an untyped gpointer.
template <typename Data, typename... Args>
inline constexpr bool kTakesUserData = sizeof...(Args) >= 2 &&
                                       (std::is_same_v<UserDataParameter<Args...>, Data*> ||
                                        std::is_same_v<UserDataParameter<Args...>, const Data*> ||
                                        std::is_same_v<UserDataParameter<Args...>, gpointer>);

// Connects a handler that takes no data for the rest of the instance's life: the instance owns it.
template <typename Return, typename... Args>
gulong connect_for_life(gpointer instance, const char* signal, Return (*handler)(Args...)) {
  static_assert(sizeof...(Args) >= 2 && std::is_same_v<UserDataParameter<Args...>, gpointer>,
                "a handler given no data takes a gpointer last");
  return g_signal_connect(instance, signal, as_callback(handler), nullptr);
}

class SignalConnection {
 public:
  SignalConnection() = default;
  template <typename Data, typename Return, typename... Args>
  SignalConnection(gpointer instance, const char* signal, Return (*handler)(Args...), Data* data)
      : instance_(GRef<GObject>::ref(G_OBJECT(instance))),
        id_(g_signal_connect(instance, signal, as_callback(handler), data)) {
    static_assert(kTakesUserData<Data, Args...>,
                  "the handler's last parameter is not the type of the data given");
  }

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

// Attaches `timer` to the main context with its callback and takes ownership of it.
inline OwnedSource attach_timer(GSource* timer, GSourceFunc callback, gpointer data) {
  g_source_set_callback(timer, callback, data, nullptr);
  g_source_attach(timer, nullptr);
  return OwnedSource(timer);
}

}  // namespace zelvora
