#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

#include "launch/handoff_relay.h"
#include "launch/program_library.h"

namespace zelvora {
namespace {

TEST(ProgramLibraryTest, LookedForBesideTheExecutableThenInTheInstalledFolder) {
  struct Case {
    const char* executable;
    const char* installed_folder;
    const char* beside;
    const char* installed;
  };
  const Case cases[] = {
      {"/work/build/zelvora", "../lib/zelvora", "/work/build/libz.so", "/work/lib/zelvora/libz.so"},
      {"/usr/bin/zelvora", "../lib/x86_64-linux-gnu/zelvora", "/usr/bin/libz.so",
       "/usr/lib/x86_64-linux-gnu/zelvora/libz.so"},
      {"/zelvora", "../lib/zelvora", "/libz.so", "/lib/zelvora/libz.so"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(program_library_candidates(c.executable, "libz.so", c.installed_folder),
              (std::vector<std::string>{c.beside, c.installed}))
        << c.executable;
  }
}

// Runs the default main context for a moment, as the program's event loop would.
void run_loop_briefly() {
  const gint64 deadline = g_get_monotonic_time() + G_USEC_PER_SEC / 5;
  while (g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, FALSE);
}

TEST(HandoffRelayTest, CallsTheHandlerOnTheLoopForLaunchesFromOtherThreads) {
  auto relay = std::make_shared<HandoffRelay>();
  GThread* handler_thread = nullptr;
  int handled = 0;
  auto handler = [&] {
    handler_thread = g_thread_self();
    ++handled;
  };

  std::thread([relay] { relay->deliver(); }).join();
  run_loop_briefly();  // no handler yet: dropped
  relay->set_handler(handler);
  std::thread([relay] { relay->deliver(); }).join();
  EXPECT_EQ(handled, 0) << "the handler ran on the bus thread";
  run_loop_briefly();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(handler_thread, g_thread_self());

  std::thread([relay] { relay->deliver(); }).join();
  relay->set_handler(nullptr);  // the program is ending
  run_loop_briefly();
  EXPECT_EQ(handled, 1);
}

TEST(HandoffRelayTest, ALaunchPostedBeforeTheHandlerIsSetReachesItOnceTheLoopRuns) {
  // The name is claimed, and launches may come in, while the program is still being loaded.
  auto relay = std::make_shared<HandoffRelay>();
  int handled = 0;
  std::thread([relay] { relay->deliver(); }).join();
  std::thread([relay] { relay->deliver(); }).join();
  relay->set_handler([&] { ++handled; });
  EXPECT_EQ(handled, 0);
  run_loop_briefly();
  EXPECT_EQ(handled, 2);
}

// Counts the critical messages logged while it lives, and keeps them from being fatal.
class CriticalCounter {
 public:
  CriticalCounter()
      : fatal_(g_log_set_always_fatal(GLogLevelFlags(G_LOG_FATAL_MASK))),
        previous_(g_log_set_default_handler(count, &count_)) {}
  ~CriticalCounter() {
    g_log_set_default_handler(previous_, nullptr);
    g_log_set_always_fatal(fatal_);
  }
  CriticalCounter(const CriticalCounter&) = delete;
  CriticalCounter& operator=(const CriticalCounter&) = delete;

  int count() const { return count_; }

 private:
  static void count(const gchar*, GLogLevelFlags level, const gchar*, gpointer data) {
    if (level & G_LOG_LEVEL_CRITICAL)
      ++*static_cast<int*>(data);
  }

  int count_ = 0;
  GLogLevelFlags fatal_;
  GLogFunc previous_;
};

TEST(HandoffRelayTest, WorksOnlyOnTheThreadThatMadeIt) {
  auto relay = std::make_shared<HandoffRelay>();
  int handled = 0;
  CriticalCounter criticals;

  // A handler given from another thread is refused.
  std::thread([&] { relay->set_handler([&] { ++handled; }); }).join();
  EXPECT_EQ(criticals.count(), 1);
  relay->deliver();
  run_loop_briefly();
  EXPECT_EQ(handled, 0);

  // A launch dispatched by a loop that another thread runs does not reach the handler.
  relay->set_handler([&] { ++handled; });
  relay->deliver();
  std::thread(run_loop_briefly).join();
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(criticals.count(), 2);
}

}  // namespace
}  // namespace zelvora
