/*
 * Runs a job on a new named pthread with a chosen stack size and waits for it; the start record
 * sits on the caller's stack, valid because the caller joins before returning.
 */
#include "base/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace zelvora {
namespace {

struct ThreadStart {
  const char* name;
  std::function<void()> work;
};

void* thread_main(void* data) {
  auto* start = static_cast<ThreadStart*>(data);
  // Linux keeps 15 characters of a thread's name; longer names are refused, not cut.
  char short_name[16] = {};
  std::strncpy(short_name, start->name, sizeof short_name - 1);
  pthread_setname_np(pthread_self(), short_name);
  start->work();
  return nullptr;
}

struct AttrDeleter {
  void operator()(pthread_attr_t* attr) const { pthread_attr_destroy(attr); }
};

}  // namespace

std::optional<std::string> run_on_thread(const char* name, std::size_t stack_size,
                                         std::function<void()> work) {
  pthread_attr_t attr_storage;
  if (int error = pthread_attr_init(&attr_storage))
    return std::strerror(error);
  // Owned only after init succeeds, so each later return destroys the attribute.
  std::unique_ptr<pthread_attr_t, AttrDeleter> attr(&attr_storage);
  if (int error = pthread_attr_setstacksize(attr.get(), stack_size))
    return std::strerror(error);

  ThreadStart start{name, std::move(work)};
  pthread_t thread;
  // pthread calls return their error code instead of setting errno, hence strerror of the result.
  if (int error = pthread_create(&thread, attr.get(), thread_main, &start)) {
    return std::strerror(error);
  }
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace zelvora
