// How many automatic reloads after a crashed web process are allowed before giving up.
#pragma once

#include <chrono>
#include <deque>

namespace zelvora {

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
