/*
 * Enforces a sliding window: expired reload times are dropped first, and refused attempts are not
 * recorded.
 */
#include "rules/reload_budget.h"

namespace zelvora {

bool ReloadBudget::try_take(Clock::time_point now) {
  while (!taken_.empty() && now - taken_.front() >= window_)
    taken_.pop_front();
  if (static_cast<int>(taken_.size()) >= max_reloads_)
    return false;
  taken_.push_back(now);
  return true;
}

}  // namespace zelvora
