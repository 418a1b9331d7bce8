// When the main window recovers by itself: which failed loads mean "the gateway does not answer",
// and how many automatic reloads after a crashed web process are allowed before giving up.
#pragma once

#include <glib.h>

#include <chrono>
#include <deque>
#include <string>

namespace zelvora {

// True for a network failure of the start address itself. A cancelled load (the user or the
// page went elsewhere), a refused policy decision and failures of any other address are left
// to the engine.
bool is_unreachable_start(const std::string& failed_uri, const std::string& start_uri,
                          const GError* error);

// At most `max_reloads` within any `window` of time; the caller passes the clock's reading so
// tests can drive time.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReloadBudget(int max_reloads = 3, Clock::duration window = std::chrono::seconds(60))
      : max_reloads_(max_reloads), window_(window) {}

  // Records a reload at `now` and answers true when it still fits in the budget.
  bool try_take(Clock::time_point now);

 private:
  int max_reloads_;
  Clock::duration window_;
  std::deque<Clock::time_point> taken_;
};

}  // namespace zelvora
