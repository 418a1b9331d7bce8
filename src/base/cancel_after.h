// Bounds a blocking GIO call: the call takes a GCancellable that is cancelled after a time.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelvora {

// Cancels `cancellable` after `bound` unless finish() (or the destructor) comes first.
class CancelAfter {
 public:
  CancelAfter(GCancellable* cancellable, std::chrono::milliseconds bound)
      : watcher_([this, cancellable, bound] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!finished_changed_.wait_for(lock, bound, [this] { return finished_; }))
            g_cancellable_cancel(cancellable);
        }) {}

  ~CancelAfter() { finish(); }

  CancelAfter(const CancelAfter&) = delete;
  CancelAfter& operator=(const CancelAfter&) = delete;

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
  std::thread watcher_;  // last, so it starts once the members it uses exist
};

}  // namespace zelvora
