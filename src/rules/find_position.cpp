#include "rules/find_position.h"

namespace zelvora {

void FindPosition::found(unsigned count) {
  if (asked_ == Asked::kSearch || answer_ != Answer::kFound) {
    // A search: the engine counts every match, and the first it finds is the current one.
    if (count == 0) {
      not_found();
      return;
    }
    count_ = count;
    current_ = 1;
  } else if (asked_ == Asked::kNext) {
    current_ = current_ % count_ + 1;
  } else if (asked_ == Asked::kPrevious) {
    current_ = (current_ + count_ - 2) % count_ + 1;
  }
  answer_ = Answer::kFound;
  // An answer nobody asked for keeps the position.
  asked_ = Asked::kNothing;
}

void FindPosition::not_found() {
  answer_ = Answer::kNotFound;
  current_ = 0;
  count_ = 0;
  asked_ = Asked::kSearch;
}

void FindPosition::clear() {
  not_found();
  answer_ = Answer::kNone;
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
