#include "rules/find_position.h"

namespace zelvora {

void FindPosition::found(unsigned count) {
  if (count == 0) {
    not_found();
    return;
  }
  // A step from no match lands on the first match, or the last one going back.
  const bool had_match = answer_ == Answer::kFound;
  if (asked_ == Asked::kSearch || (!had_match && asked_ != Asked::kPrevious))
    current_ = 1;
  else if (!had_match)
    current_ = count;
  else if (asked_ == Asked::kNext)
    current_ = current_ % count_ + 1;
  else if (asked_ == Asked::kPrevious)
    current_ = (current_ + count_ - 2) % count_ + 1;
  // The page may have changed meanwhile: the position stays within what it holds now.
  count_ = count;
  if (current_ > count_)
    current_ = count_;
  answer_ = Answer::kFound;
  // An answer nobody asked for (the page changed) keeps the position.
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
