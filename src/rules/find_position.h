// Where the find bar stands among the matches on the page, and what it says about it. The engine
// tells only how many matches there are; the current one is counted here from where the search
// began, one step at a time, wrapping at the ends as the search does.
#pragma once

#include <deque>
#include <string>

namespace zelvora {

class FindPosition {
 public:
  // What the next answer of the engine is to: a new search, or a step from the current match.
  // Each answer of the engine is to the oldest question not answered yet.
  void search();
  void next() { asked_.push_back(Asked::kNext); }
  void previous() { asked_.push_back(Asked::kPrevious); }

  // The engine found a match. After a search `count` is how many the page holds; a step's
  // answer counts only what it found, and the count of the search stands.
  void found(unsigned count);
  // The engine found nothing, or the search was cleared.
  void not_found();
  void clear();

  bool has_match() const;
  // "2 из 6", "не найдено", or nothing before the first answer.
  std::string label() const;

 private:
  enum class Asked { kNothing, kSearch, kNext, kPrevious };
  Asked answered();
  enum class Answer { kNone, kFound, kNotFound };

  std::deque<Asked> asked_;
  Answer answer_ = Answer::kNone;
  unsigned current_ = 0;
  unsigned count_ = 0;
};

}  // namespace zelvora
