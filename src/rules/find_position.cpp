#include "rules/find_position.h"

namespace zelvora {

void FindPosition::search() {
  asked_.clear();
  asked_.push_back(Asked::kSearch);
}

FindPosition::Asked FindPosition::answered() {
  if (asked_.empty())
    return Asked::kNothing;
  Asked asked = asked_.front();
  asked_.pop_front();
  return asked;
}

void FindPosition::found(unsigned count) {
  const Asked asked = answered();
  if (asked == Asked::kSearch || answer_ != Answer::kFound) {
    // A search: the engine counts every match, and the first it finds is the current one.
    count_ = count;
    current_ = count ? 1 : 0;
    answer_ = count ? Answer::kFound : Answer::kNotFound;
    return;
  }
  // An answer nobody asked for keeps the position.
  if (asked == Asked::kNext)
    current_ = current_ % count_ + 1;
  else if (asked == Asked::kPrevious)
    current_ = (current_ + count_ - 2) % count_ + 1;
}

void FindPosition::not_found() {
  answered();
  answer_ = Answer::kNotFound;
  current_ = 0;
  count_ = 0;
}

void FindPosition::clear() {
  asked_.clear();
  answer_ = Answer::kNone;
  current_ = 0;
  count_ = 0;
}

bool FindPosition::has_match() const {
  return answer_ == Answer::kFound;
}

std::string FindPosition::label() const {
  switch (answer_) {
    case Answer::kFound:
      return std::to_string(current_) + " из " + std::to_string(count_);
    case Answer::kNotFound:
      return "не найдено";
    case Answer::kNone:
      break;
  }
  return "";
}

}  // namespace zelvora
