/*
 * Opens a message-bus connection to an address within a time bound. A CancelAfter watcher thread
 * cancels the GCancellable given to the blocking connect unless finish() comes first. The result
 * is either the connection or a failure that tells a timeout apart from other errors.
 */
#include "single_instance_connect.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelvora {

namespace {

// Cancels `cancellable` unless finish() comes first.
class CancelAfter {
 public:
  CancelAfter(GCancellable* cancellable, std::chrono::milliseconds bound)
      : watcher_([this, cancellable, bound] {
          std::unique_lock<std::mutex> lock(mutex_);
          // The predicate form returns false only when the bound passes with finished_ still
          // unset, so a spurious wakeup never cancels.
          if (!finished_changed_.wait_for(lock, bound, [this] { return finished_; })) {
            g_cancellable_cancel(cancellable);
          }
        }) {}

  ~CancelAfter() { finish(); }

  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    finished_changed_.notify_one();
    if (watcher_.joinable())
      watcher_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_changed_;
  bool finished_ = false;
  std::thread watcher_;
};

}  // namespace

std::variant<GRef<GDBusConnection>, BusConnectFailure> connect_to_bus(
    const std::string& address, std::chrono::milliseconds bound) {
  auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  GErrorSlot error;
  GDBusConnection* connection = nullptr;
  {
    // The scope closes before the checks below, so the destructor has joined the watcher and the
    // cancelled state can no longer change.
    CancelAfter deadline(cancellable.get(), bound);
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable.get(), error.out());
  }
  if (connection)
    return GRef<GDBusConnection>::adopt(connection);
  if (g_cancellable_is_cancelled(cancellable.get())) {
    return BusConnectFailure{"no answer from the bus within " + std::to_string(bound.count()) +
                             " ms"};
  }
  return BusConnectFailure{error.message()};
}

}  // namespace zelvora
