// How often the window repeats a notice the user has most likely read already.
#pragma once

#include <cstdint>
#include <optional>

namespace zelvora {

class NoticePace {
 public:
  explicit NoticePace(int64_t interval_microseconds) : interval_(interval_microseconds) {}

  // True when the notice may show at `now` (monotonic microseconds): the first time, then once
  // the interval has passed since it last showed.
  bool take(int64_t now);

 private:
  int64_t interval_;
  std::optional<int64_t> shown_at_;
};

}  // namespace zelvora
