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

}  // namespace
}  // namespace zelvora
